#include "ImapSession.h"

#include "ImapFlags.h"
#include "ListingFetch.h"
#include "MessageFingerprint.h"
#include "ServerCertificate.h"
#include "mailstore/MailStoreError.h"

#include <QHostAddress>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <libetpan/libetpan.h>
#include <memory>
#include <unistd.h>
#include <utility>

// Exported by libetpan's UIDPLUS support, though its header does not
// declare it.
extern "C" int mailimap_uid_expunge(mailimap* session, struct mailimap_set* set);

namespace {

// Partial fetches stay this small, so a message of any size passes through
// a bounded buffer.
constexpr uint32_t FetchChunk = 4 * 1024 * 1024;

template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* object) const { Free(object); }
};
using SetRef = std::unique_ptr<mailimap_set, Deleter<mailimap_set, mailimap_set_free>>;
using FetchTypeRef =
    std::unique_ptr<mailimap_fetch_type, Deleter<mailimap_fetch_type, mailimap_fetch_type_free>>;
using FlagListRef =
    std::unique_ptr<mailimap_flag_list, Deleter<mailimap_flag_list, mailimap_flag_list_free>>;
using FetchResultRef = std::unique_ptr<clist, Deleter<clist, mailimap_fetch_list_free>>;
using MailboxListRef = std::unique_ptr<clist, Deleter<clist, mailimap_list_result_free>>;

bool Succeeded(int result) {
    return result == MAILIMAP_NO_ERROR || result == MAILIMAP_NO_ERROR_AUTHENTICATED ||
           result == MAILIMAP_NO_ERROR_NON_AUTHENTICATED;
}

// Names the server for TLS (SNI), so that a host serving many names presents
// the certificate of this one. Addresses are never sent as names.
void NameTheServer(struct mailstream_ssl_context* context, void* data) {
    if (data)
        mailstream_ssl_set_server_name(context, static_cast<char*>(data));
}

bool IsNonExistent(const mailimap_mbx_list_flags* flags) {
    for (clistiter* at = clist_begin(flags->mbf_oflags); at; at = clist_next(at)) {
        const auto* flag = static_cast<mailimap_mbx_list_oflag*>(clist_content(at));
        if (flag->of_type == MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT && flag->of_flag_ext &&
            QByteArray(flag->of_flag_ext).compare("NonExistent", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

ImapSession::ImapSession(ImapAccount account, PasswordSource password)
    : m_account(std::move(account)), m_passwordSource(std::move(password)) {
    // libetpan writes to its sockets without MSG_NOSIGNAL: a server that went
    // away must fail the write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

ImapSession::~ImapSession() {
    if (m_imap)
        mailimap_logout(m_imap);
    Disconnect();
    m_password.fill('\0');
}

void ImapSession::Disconnect() {
    if (m_imap)
        mailimap_free(m_imap);
    m_imap = nullptr;
    m_selected.clear();
}

void ImapSession::CountTraffic(mailimap*, int logType, const char*, size_t size, void* context) {
    if (logType == MAILSTREAM_LOG_TYPE_DATA_RECEIVED)
        static_cast<ImapSession*>(context)->m_bytesReceived += static_cast<qint64>(size);
}

void ImapSession::Check(int result, const QString& what) {
    ++m_commands;
    if (Succeeded(result))
        return;
    QString reason;
    MailStoreError::Kind kind = MailStoreError::Kind::Failed;
    if (result == MAILIMAP_ERROR_STREAM || result == MAILIMAP_ERROR_PARSE ||
        result == MAILIMAP_ERROR_CONNECTION_REFUSED || !m_imap) {
        reason = result == MAILIMAP_ERROR_CONNECTION_REFUSED
                     ? QStringLiteral("the server cannot be reached")
                     : QStringLiteral("the connection was lost");
        kind = MailStoreError::Kind::Unreachable;
        Disconnect();
    } else if (m_imap->imap_response && *m_imap->imap_response) {
        reason = QStringLiteral("the server answered \"%1\"")
                     .arg(QString::fromUtf8(m_imap->imap_response));
    } else {
        reason = QStringLiteral("error %1").arg(result);
    }
    throw MailStoreError(
        QStringLiteral("%1 on the IMAP server %2 failed: %3.").arg(what, m_account.Name(), reason),
        kind);
}

int ImapSession::Call(const std::function<int()>& request) {
    if (!m_wait)
        return request();
    m_waiting = true;
    const auto waited = qScopeGuard([this] { m_waiting = false; });
    int result = MAILIMAP_ERROR_STREAM;
    m_wait->Wait([&] { result = request(); });
    return result;
}

void ImapSession::EnsureConnected() {
    // Every operation starts here, so one let in while another waits for the
    // server is refused before it touches the connection.
    if (m_waiting)
        throw MailStoreError(QStringLiteral("The IMAP server %1 is still answering an earlier "
                                            "request; try again once it is done.")
                                 .arg(m_account.Name()));
    if (!m_imap) {
        Connect();
        // A replacement that a lost connection cut short, in this run or an
        // earlier one, is finished before anything else.
        if (!m_pending) {
            m_pending = KeptPendingReplacement(m_account);
            m_pendingKept = m_pending.has_value();
        }
        if (m_pending)
            SettlePendingReplacement();
    }
}

void ImapSession::Connect() {
    m_imap = mailimap_new(0, nullptr);
    if (!m_imap)
        throw MailStoreError(QStringLiteral("Out of memory."));
    mailimap_set_logger(m_imap, &ImapSession::CountTraffic, this);
    try {
        QByteArray host = m_account.host.toUtf8();
        char* serverName = QHostAddress(m_account.host).isNull() ? host.data() : nullptr;
        if (m_account.security == ImapAccount::Security::Tls) {
            Check(Call([&] {
                      return mailimap_ssl_connect_with_callback(
                          m_imap, host.constData(), m_account.port, &NameTheServer, serverName);
                  }),
                  QStringLiteral("Connecting with TLS"));
            VerifyServerCertificate(m_imap->imap_stream, m_account);
        } else {
            Check(Call([&] {
                      return mailimap_socket_connect(m_imap, host.constData(), m_account.port);
                  }),
                  QStringLiteral("Connecting"));
            RefreshCapabilities();
            if (mailimap_has_extension(m_imap, const_cast<char*>("STARTTLS"))) {
                Check(Call([&] {
                          return mailimap_socket_starttls_with_callback(m_imap, &NameTheServer,
                                                                        serverName);
                      }),
                      QStringLiteral("Starting TLS"));
                VerifyServerCertificate(m_imap->imap_stream, m_account);
            } else if (!m_account.IsLoopback()) {
                throw MailStoreError(
                    QStringLiteral("The IMAP server %1 does not offer STARTTLS, so the login "
                                   "would travel in clear text; use imaps://%2 if it offers "
                                   "TLS on its own port.")
                        .arg(m_account.host, m_account.Name()));
            }
        }
        Login();
    } catch (...) {
        Disconnect();
        throw;
    }
}

void ImapSession::Login() {
    if (m_password.isEmpty()) {
        const QString password = m_passwordSource ? m_passwordSource(m_account) : QString();
        if (password.isEmpty())
            throw MailStoreError(
                QStringLiteral("No password was given for %1.").arg(m_account.Name()));
        m_password = password.toUtf8();
    }
    const QByteArray user = m_account.user.toUtf8();
    const int result =
        Call([&] { return mailimap_login(m_imap, user.constData(), m_password.constData()); });
    if (result == MAILIMAP_ERROR_LOGIN) {
        // A wrong password is asked for again at the next attempt.
        m_password.fill('\0');
        m_password.clear();
    }
    Check(result, QStringLiteral("Logging in as %1").arg(m_account.user));
    // Servers may offer more once logged in (UIDPLUS among them).
    RefreshCapabilities();
}

void ImapSession::RefreshCapabilities() {
    mailimap_capability_data* capabilities = nullptr;
    const int result = Call([&] { return mailimap_capability(m_imap, &capabilities); });
    if (capabilities)
        mailimap_capability_data_free(capabilities);
    Check(result, QStringLiteral("Asking for capabilities"));
}

void ImapSession::Select(const QByteArray& mailbox, uint32_t uidValidity, uint32_t* current) {
    EnsureConnected();
    if (m_selected != mailbox) {
        m_selected.clear();
        Check(Call([&] { return mailimap_select(m_imap, mailbox.constData()); }),
              QStringLiteral("Opening the folder %1").arg(QString::fromUtf8(mailbox)));
        m_selected = mailbox;
    }
    const uint32_t now = m_imap->imap_selection_info->sel_uidvalidity;
    if (current)
        *current = now;
    if (uidValidity != 0 && now != uidValidity)
        throw MailStoreError(
            QStringLiteral("The folder %1 on %2 was renumbered by the server (its UIDVALIDITY "
                           "changed) since it was listed; open it again.")
                .arg(QString::fromUtf8(mailbox), m_account.Name()),
            MailStoreError::Kind::ChangedMeanwhile);
}

std::vector<ImapSession::Mailbox> ImapSession::List() {
    EnsureConnected();
    clist* raw = nullptr;
    Check(Call([&] { return mailimap_list(m_imap, "", "*", &raw); }),
          QStringLiteral("Listing the folders"));
    const MailboxListRef list(raw);
    std::vector<Mailbox> mailboxes;
    for (clistiter* at = list ? clist_begin(list.get()) : nullptr; at; at = clist_next(at)) {
        const auto* entry = static_cast<mailimap_mailbox_list*>(clist_content(at));
        Mailbox mailbox{entry->mb_name, entry->mb_delimiter, true};
        if (const mailimap_mbx_list_flags* flags = entry->mb_flag)
            mailbox.selectable = !(flags->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG &&
                                   flags->mbf_sflag == MAILIMAP_MBX_LIST_SFLAG_NOSELECT) &&
                                 !IsNonExistent(flags);
        mailboxes.push_back(std::move(mailbox));
    }
    return mailboxes;
}

std::vector<ListedMessage> ImapSession::ListMessages(const QByteArray& mailbox,
                                                     uint32_t& uidValidity) {
    Select(mailbox, 0, &uidValidity);
    if (m_imap->imap_selection_info->sel_has_exists && m_imap->imap_selection_info->sel_exists == 0)
        return {};
    const SetRef all(mailimap_set_new_interval(1, 0));
    const FetchTypeRef what(ListingFetchType());
    clist* raw = nullptr;
    Check(Call([&] { return mailimap_uid_fetch(m_imap, all.get(), what.get(), &raw); }),
          QStringLiteral("Listing the folder %1").arg(QString::fromUtf8(mailbox)));
    const FetchResultRef result(raw);
    return ListedMessages(result.get());
}

void ImapSession::FetchMessage(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid,
                               int fd) {
    FetchChunks(mailbox, uidValidity, uid, [fd](QByteArrayView chunk) {
        for (qsizetype written = 0; written < chunk.size();) {
            const ssize_t now =
                ::write(fd, chunk.data() + written, static_cast<size_t>(chunk.size() - written));
            if (now < 0)
                throw MailStoreError(QStringLiteral("A message could not be stored in a "
                                                    "temporary file: %1")
                                         .arg(QString::fromLocal8Bit(std::strerror(errno))));
            written += now;
        }
    });
}

void ImapSession::FetchChunks(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid,
                              const std::function<void(QByteArrayView)>& sink) {
    Select(mailbox, uidValidity);
    for (uint32_t offset = 0;; offset += FetchChunk) {
        const SetRef one(mailimap_set_new_single(uid));
        const FetchTypeRef what(
            mailimap_fetch_type_new_fetch_att(mailimap_fetch_att_new_body_peek_section_partial(
                mailimap_section_new(nullptr), offset, FetchChunk)));
        clist* raw = nullptr;
        Check(Call([&] { return mailimap_uid_fetch(m_imap, one.get(), what.get(), &raw); }),
              QStringLiteral("Reading a message"));
        const FetchResultRef result(raw);
        const std::optional<QByteArrayView> chunk = FetchedBody(result.get(), uid);
        if (!chunk)
            throw MailStoreError(
                QStringLiteral("A message of the folder %1 on %2 was removed by another program "
                               "since the folder was listed.")
                    .arg(QString::fromUtf8(mailbox), m_account.Name()),
                MailStoreError::Kind::ChangedMeanwhile);
        sink(*chunk);
        if (chunk->size() < static_cast<qsizetype>(FetchChunk))
            return;
    }
}

std::optional<QByteArrayList> ImapSession::CurrentFlags(const QByteArray& mailbox,
                                                        uint32_t uidValidity, uint32_t uid) {
    Select(mailbox, uidValidity);
    // Expunges by other programs reach this session only at a command
    // that allows them; until then the server still answers for the message.
    Check(Call([&] { return mailimap_noop(m_imap); }), QStringLiteral("Asking for changes"));
    const SetRef one(mailimap_set_new_single(uid));
    const FetchTypeRef what(mailimap_fetch_type_new_fetch_att(mailimap_fetch_att_new_flags()));
    clist* raw = nullptr;
    Check(Call([&] { return mailimap_uid_fetch(m_imap, one.get(), what.get(), &raw); }),
          QStringLiteral("Reading a message's flags"));
    const FetchResultRef result(raw);
    for (const ListedMessage& message : ListedMessages(result.get())) {
        if (message.uid == uid)
            return message.flags;
    }
    return std::nullopt;
}

uint32_t ImapSession::Append(const QByteArray& mailbox, uint32_t uidValidity, uint32_t oldUid,
                             const char* content, qint64 size, const QByteArrayList& flags,
                             const InternalDate& date) {
    Select(mailbox, uidValidity);
    // The UIDNEXT of the SELECT may lag behind the server's by now, which
    // only widens the search after a lost answer.
    m_pending = PendingReplacement{mailbox,
                                   uidValidity,
                                   oldUid,
                                   false,
                                   std::max<uint32_t>(m_imap->imap_selection_info->sel_uidnext, 1),
                                   0,
                                   {}};
    FlagListRef flagList(NewFlagList(flags));
    mailimap_date_time* dateTime = mailimap_date_time_new(
        date.day, date.month, date.year, date.hour, date.minute, date.second, date.zone);
    uint32_t newValidity = 0;
    uint32_t uid = 0;
    const bool uidplus = mailimap_has_uidplus(m_imap);
    const int result = Call([&] {
        return uidplus
                   ? mailimap_uidplus_append(m_imap, mailbox.constData(), flagList.get(), dateTime,
                                             content, static_cast<size_t>(size), &newValidity, &uid)
                   : mailimap_append(m_imap, mailbox.constData(), flagList.get(), dateTime, content,
                                     static_cast<size_t>(size));
    });
    mailimap_date_time_free(dateTime);
    m_pending->appended = Succeeded(result);
    try {
        Check(result,
              QStringLiteral("Storing the changed message in %1").arg(QString::fromUtf8(mailbox)));
    } catch (const MailStoreError& error) {
        if (error.kind() != MailStoreError::Kind::Unreachable) {
            // The server refused it: nothing was stored.
            ClosePending();
            throw;
        }
        // Fingerprinted only now, while the bytes are still at hand: most
        // APPENDs never need it.
        MessageFingerprint fingerprint;
        fingerprint.Add(QByteArrayView(content, size));
        m_pending->size = fingerprint.Size();
        m_pending->digest = fingerprint.Digest();
        return AfterLostAppend(error);
    }
    return newValidity == uidValidity ? uid : 0;
}

uint32_t ImapSession::AfterLostAppend(const MailStoreError& lost) {
    const PendingReplacement pending = *m_pending;
    uint32_t found = 0;
    try {
        Connect();
        Select(pending.mailbox, pending.uidValidity);
        found = FindAppended(pending);
    } catch (const MailStoreError& error) {
        if (error.kind() != MailStoreError::Kind::Unreachable) {
            // Connected, but the folder can no longer be searched (renumbered,
            // say): nothing may be removed on a guess.
            ClosePending();
            throw MailStoreError(
                QStringLiteral("%1 Whether the server kept the changed message cannot be told "
                               "(%2), so the folder %3 may hold the message twice.")
                    .arg(lost.description(), error.description(),
                         QString::fromUtf8(pending.mailbox)),
                error.kind());
        }
        KeepPending();
        throw MailStoreError(
            QStringLiteral("%1 Whether the server kept the changed message cannot be told until it "
                           "answers again: the next connection looks, and removes the old copy "
                           "if it did. Until then the folder %2 may hold the message twice.")
                .arg(lost.description(), QString::fromUtf8(pending.mailbox)),
            MailStoreError::Kind::Unreachable);
    }
    if (found == 0) {
        // Nothing reached the server: the message stays as it was.
        ClosePending();
        throw lost;
    }
    return found;
}

uint32_t ImapSession::FindAppended(const PendingReplacement& pending) {
    const SetRef newer(mailimap_set_new_interval(pending.uidNext, 0));
    const FetchTypeRef what(mailimap_fetch_type_new_fetch_att_list_empty());
    mailimap_fetch_type_new_fetch_att_list_add(what.get(), mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(what.get(), mailimap_fetch_att_new_rfc822_size());
    clist* raw = nullptr;
    Check(Call([&] { return mailimap_uid_fetch(m_imap, newer.get(), what.get(), &raw); }),
          QStringLiteral("Looking for the changed message"));
    const FetchResultRef result(raw);
    for (const auto& [uid, size] : FetchedSizes(result.get())) {
        // "n:*" also names the last message when every UID is below n.
        if (uid < pending.uidNext || size != pending.size)
            continue;
        MessageFingerprint stored;
        FetchChunks(pending.mailbox, pending.uidValidity, uid,
                    [&stored](QByteArrayView chunk) { stored.Add(chunk); });
        if (stored.Digest() == pending.digest)
            return uid;
    }
    return 0;
}

void ImapSession::SettlePendingReplacement() {
    const PendingReplacement pending = *m_pending;
    try {
        Select(pending.mailbox, pending.uidValidity);
        if (pending.appended || FindAppended(pending) != 0)
            Remove(pending.mailbox, pending.uidValidity, pending.oldUid);
    } catch (const MailStoreError& error) {
        if (error.kind() == MailStoreError::Kind::Unreachable)
            throw;
        // The folder is no longer the one the replacement began in
        // (renumbered or removed): nothing is removed on a guess, and the
        // operation that connected goes on.
        ClosePending();
        if (m_notice)
            m_notice(QStringLiteral("Whether a changed message reached the folder %1 on %2 cannot "
                                    "be told (%3); the folder may hold it twice, once with its "
                                    "attachments and once without.")
                         .arg(QString::fromUtf8(pending.mailbox), m_account.Name(),
                              error.description()));
        return;
    }
    ClosePending();
}

void ImapSession::KeepPending() {
    KeepPendingReplacement(m_account, *m_pending);
    m_pendingKept = true;
}

void ImapSession::ClosePending() {
    if (m_pendingKept)
        ForgetPendingReplacement(m_account);
    m_pendingKept = false;
    m_pending.reset();
}

bool ImapSession::Remove(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid) {
    try {
        return RemoveNow(mailbox, uidValidity, uid);
    } catch (const MailStoreError& error) {
        if (error.kind() != MailStoreError::Kind::Unreachable || !m_pending ||
            m_pending->oldUid != uid)
            throw;
        KeepPending();
        throw MailStoreError(
            QStringLiteral("%1 The changed message is stored; the next connection removes the "
                           "old copy. Until then the folder %2 holds the message twice.")
                .arg(error.description(), QString::fromUtf8(mailbox)),
            error.kind());
    }
}

bool ImapSession::RemoveNow(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid) {
    Select(mailbox, uidValidity);
    const bool canExpunge = mailimap_has_uidplus(m_imap);
    {
        const SetRef one(mailimap_set_new_single(uid));
        mailimap_store_att_flags* deleted =
            mailimap_store_att_flags_new_add_flags_silent(NewFlagList({"\\Deleted"}));
        const int result = Call([&] { return mailimap_uid_store(m_imap, one.get(), deleted); });
        mailimap_store_att_flags_free(deleted);
        Check(result, QStringLiteral("Marking the old message deleted"));
    }
    const auto replaced = [&] {
        if (m_pending && m_pending->mailbox == mailbox && m_pending->oldUid == uid)
            ClosePending();
    };
    if (!canExpunge) {
        replaced();
        if (!std::exchange(m_toldLeftMarked, true) && m_notice)
            m_notice(QStringLiteral("The IMAP server %1 cannot remove single messages (it lacks "
                                    "UIDPLUS): the old copies of changed messages are left "
                                    "marked as deleted, for your mail program to expunge.")
                         .arg(m_account.Name()));
        return false;
    }
    const SetRef one(mailimap_set_new_single(uid));
    Check(Call([&] { return mailimap_uid_expunge(m_imap, one.get()); }),
          QStringLiteral("Removing the old message"));
    replaced();
    return true;
}
