#include "ImapSession.h"

#include "LibetpanRefs.h"
#include "ListingFetch.h"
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
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// Partial fetches stay this small, so a message of any size passes through
// a bounded buffer.
constexpr uint32_t FetchChunk = 4 * 1024 * 1024;

// Names the server for TLS (SNI), so that a host serving many names presents
// the certificate of this one. Addresses are never sent as names.
void NameTheServer(struct mailstream_ssl_context* context, void* data) {
    if (data)
        mailstream_ssl_set_server_name(context, static_cast<char*>(data));
}

// A connection that waits for the user (a question in a prompted run) sends
// nothing for minutes; the kernel's probes find a link that died meanwhile,
// so that the next command fails at once instead of after its wait.
void KeepProbing(mailstream* stream) {
    const int fd = mailstream_low_get_fd(mailstream_get_low(stream));
    const int on = 1, idle = 60, interval = 15, probes = 4;
    // Without probes the answer time still bounds every wait.
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

bool HasFlag(const mailimap_mbx_list_flags* flags, const char* name) {
    for (clistiter* at = clist_begin(flags->mbf_oflags); at; at = clist_next(at)) {
        const auto* flag = static_cast<mailimap_mbx_list_oflag*>(clist_content(at));
        if (flag->of_type == MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT && flag->of_flag_ext &&
            QByteArray(flag->of_flag_ext).compare(name, Qt::CaseInsensitive) == 0)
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
    auto* session = static_cast<ImapSession*>(context);
    if (logType == MAILSTREAM_LOG_TYPE_DATA_RECEIVED)
        session->m_bytesReceived += static_cast<qint64>(size);
    // libetpan's wait starts after the last byte sent or received (a long
    // APPEND sends for minutes before the answer is due).
    if (logType == MAILSTREAM_LOG_TYPE_DATA_RECEIVED || logType == MAILSTREAM_LOG_TYPE_DATA_SENT ||
        logType == MAILSTREAM_LOG_TYPE_DATA_SENT_PRIVATE)
        session->m_sinceTraffic.start();
}

void ImapSession::Check(int result, const QString& what) {
    ++m_commands;
    if (Succeeded(result))
        return;
    QString reason;
    MailStoreError::Kind kind = MailStoreError::Kind::Failed;
    if (result == MAILIMAP_ERROR_STREAM || result == MAILIMAP_ERROR_PARSE ||
        result == MAILIMAP_ERROR_CONNECTION_REFUSED || !m_imap) {
        // libetpan tells a wait that ran out like any broken stream; the
        // clock tells them apart.
        const bool silent = m_silenceAllowed > 0 && m_sinceTraffic.isValid() &&
                            m_sinceTraffic.elapsed() >= m_silenceAllowed * 1000LL;
        m_waitRanOut = silent;
        if (silent)
            reason = m_silenceAllowed == 1
                         ? QStringLiteral("the server did not answer for 1 second")
                         : QStringLiteral("the server did not answer for %1 seconds")
                               .arg(m_silenceAllowed);
        else if (result == MAILIMAP_ERROR_CONNECTION_REFUSED)
            reason = QStringLiteral("the server cannot be reached");
        else
            reason = QStringLiteral("the connection was lost");
        kind = MailStoreError::Kind::Unreachable;
        Disconnect();
    } else if (m_imap->imap_response && *m_imap->imap_response) {
        reason = QStringLiteral("the server answered \"%1\"")
                     .arg(QString::fromUtf8(m_imap->imap_response));
    } else {
        reason = QStringLiteral("error %1").arg(result);
    }
    // One connects to a server and works on it.
    const QString on =
        what.startsWith(QLatin1String("Connecting")) ? QStringLiteral("to") : QStringLiteral("on");
    throw MailStoreError(QStringLiteral("%1 %2 the IMAP server %3 failed: %4.")
                             .arg(what, on, m_account.Name(), reason),
                         kind);
}

int ImapSession::Call(const std::function<int()>& request) {
    m_sinceTraffic.start();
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
        if (m_unanswered)
            throw *m_unanswered;
        Connect();
        // A replacement that a lost connection or a killed run cut short, in
        // this run or an earlier one, is finished before anything else.
        if (m_pending) {
            SettlePendingReplacement();
            return;
        }
        for (PendingReplacement& kept : KeptPendingReplacements(m_account)) {
            m_pending = std::move(kept);
            m_pendingKept = true;
            SettlePendingReplacement();
        }
    }
}

void ImapSession::Connect() {
    m_imap = mailimap_new(0, nullptr);
    if (!m_imap)
        throw MailStoreError(QStringLiteral("Out of memory."));
    mailimap_set_logger(m_imap, &ImapSession::CountTraffic, this);
    // A server that takes the connection and never greets must not hold the
    // start-up for long.
    AllowSilence(std::min(ConnectSeconds, m_answerSeconds));
    try {
        QByteArray host = m_account.host.toUtf8();
        char* serverName = QHostAddress(m_account.host).isNull() ? host.data() : nullptr;
        if (m_account.security == ImapAccount::Security::Tls) {
            Check(Call([&] {
                      return mailimap_ssl_connect_with_callback(
                          m_imap, host.constData(), m_account.port, &NameTheServer, serverName);
                  }),
                  QStringLiteral("Connecting with TLS"));
            AllowSilence(m_answerSeconds);
            VerifyServerCertificate(m_imap->imap_stream, m_account);
        } else {
            Check(Call([&] {
                      return mailimap_socket_connect(m_imap, host.constData(), m_account.port);
                  }),
                  QStringLiteral("Connecting"));
            AllowSilence(m_answerSeconds);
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
    } catch (const MailStoreError& error) {
        Disconnect();
        // Each message of the run would wait as long again for a server
        // that let this connection wait.
        if (error.kind() == MailStoreError::Kind::Unreachable && m_waitRanOut)
            m_unanswered = error;
        throw;
    } catch (...) {
        Disconnect();
        throw;
    }
}

void ImapSession::SetAnswerSeconds(int seconds) {
    m_answerSeconds = seconds;
    if (m_imap)
        AllowSilence(seconds);
}

void ImapSession::AllowSilence(int seconds) {
    m_silenceAllowed = seconds;
    // The session's own value reaches sockets opened later: the TCP
    // connection, and the TLS layer that STARTTLS puts on it.
    mailimap_set_timeout(m_imap, seconds);
    if (m_imap->imap_stream) {
        mailstream_low_set_timeout(mailstream_get_low(m_imap->imap_stream), seconds);
        KeepProbing(m_imap->imap_stream);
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
        if (const mailimap_mbx_list_flags* flags = entry->mb_flag) {
            mailbox.selectable = !(flags->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG &&
                                   flags->mbf_sflag == MAILIMAP_MBX_LIST_SFLAG_NOSELECT) &&
                                 !HasFlag(flags, "NonExistent");
            mailbox.passedByInTrees =
                HasFlag(flags, "Trash") || HasFlag(flags, "Junk") || HasFlag(flags, "All");
        }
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

std::optional<ListedMessage> ImapSession::CurrentState(const QByteArray& mailbox,
                                                       uint32_t uidValidity, uint32_t uid) {
    Select(mailbox, uidValidity);
    // Expunges by other programs reach this session only at a command
    // that allows them; until then the server still answers for the message.
    Check(Call([&] { return mailimap_noop(m_imap); }), QStringLiteral("Asking for changes"));
    const SetRef one(mailimap_set_new_single(uid));
    const FetchTypeRef what(mailimap_fetch_type_new_fetch_att_list_empty());
    mailimap_fetch_type_new_fetch_att_list_add(what.get(), mailimap_fetch_att_new_flags());
    if (mailimap_has_condstore(m_imap))
        mailimap_fetch_type_new_fetch_att_list_add(what.get(), mailimap_fetch_att_new_modseq());
    clist* raw = nullptr;
    Check(Call([&] { return mailimap_uid_fetch(m_imap, one.get(), what.get(), &raw); }),
          QStringLiteral("Reading a message's flags"));
    const FetchResultRef result(raw);
    for (ListedMessage& message : ListedMessages(result.get())) {
        if (message.uid == uid)
            return std::move(message);
    }
    return std::nullopt;
}
