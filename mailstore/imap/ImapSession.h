#pragma once

#include "ImapAccount.h"
#include "ListedMessage.h"
#include "PendingReplacement.h"
#include "ServerWait.h"
#include "mailstore/MailStoreError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct mailimap;

// Asks for the account's password when it is first needed; an empty answer
// gives up. The password stays in this process only.
using PasswordSource = std::function<QString(const ImapAccount&)>;

// One connection to an IMAP account through libetpan. It connects when first
// used; an operation that loses the connection fails with MailStoreError and
// the next one connects again. A server that stays silent while it owes an
// answer counts as gone: no link that died without a word holds a run or
// the start-up. Mailboxes are named as the server sends them (modified
// UTF-7).
class ImapSession {
public:
    // How long a server may stay silent while it owes an answer.
    static constexpr int DefaultAnswerSeconds = 60;
    // Connecting, the TLS handshake and the greeting together wait this
    // long at most, or the answer time when that is shorter.
    static constexpr int ConnectSeconds = 30;

    struct Mailbox {
        QByteArray name;
        char delimiter = 0;
        bool selectable = true;
        // Marked \Trash, \Junk or \All (special use).
        bool passedByInTrees = false;
    };

    ImapSession(ImapAccount account, PasswordSource password);
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    const ImapAccount& Account() const { return m_account; }

    std::vector<Mailbox> List();
    // One UID FETCH of every message of the mailbox, in UID order;
    // uidValidity gets the mailbox's UIDVALIDITY.
    std::vector<ListedMessage> ListMessages(const QByteArray& mailbox, uint32_t& uidValidity);
    // Streams the whole message into fd in partial fetches of bounded size,
    // without setting \Seen.
    void FetchMessage(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid, int fd);
    // The message's flags, and its mod-sequence where the server keeps
    // them, as they are now; none when it is no longer there.
    std::optional<ListedMessage> CurrentState(const QByteArray& mailbox, uint32_t uidValidity,
                                              uint32_t uid);
    // Appends size bytes at content with the flags and date as the
    // replacement of oldUid; returns the new UID, or 0 when the server does
    // not say it (no UIDPLUS). When the connection drops before the server's
    // answer, the session connects again at once and looks among the newest
    // messages for these very bytes: found, the APPEND counts as done; not
    // found, it failed. Until Remove takes the old message away, the
    // replacement is remembered, and a connection made later finishes it.
    uint32_t Append(const QByteArray& mailbox, uint32_t uidValidity, uint32_t oldUid,
                    const char* content, qint64 size, const QByteArrayList& flags,
                    const InternalDate& date);
    enum class Removal {
        Expunged,
        // The server cannot expunge one message (no UIDPLUS): it stays, marked.
        LeftMarked,
        // Another program changed the message after unchangedSince; nothing
        // was done to it.
        Refused,
    };
    // Marks the message \Deleted and expunges that UID alone. With a
    // mod-sequence (not 0), the server marks it only if nothing changed it
    // since.
    Removal Remove(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid,
                   uint64_t unchangedSince = 0);
    // Gives up the replacement under way: its appended copy newUid goes.
    void TakeBack(const QByteArray& mailbox, uint32_t uidValidity, uint32_t newUid);
    // Sets the message's flags to these, \Recent aside.
    void SetFlags(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid,
                  const QByteArrayList& flags);

    // Told once after a start of run when old messages stay marked \Deleted
    // because the server cannot expunge them alone.
    void SetNotice(std::function<void(const QString&)> notice) { m_notice = std::move(notice); }
    // A server that let a new connection wait in silence is tried again
    // only from here on: until then every operation fails at once with
    // that error, so that a run over many messages ends in about a minute.
    void StartRun() {
        m_toldLeftMarked = false;
        m_unanswered.reset();
    }
    // Where the session waits for the server from now on; none blocks.
    void SetServerWait(std::shared_ptr<ServerWait> wait) { m_wait = std::move(wait); }
    // From now on, seconds without a byte from the server while it owes an
    // answer fail the operation as a lost connection.
    void SetAnswerSeconds(int seconds);

    // Commands sent and bytes received so far, for the benchmarks.
    qint64 CommandsSent() const { return m_commands; }
    qint64 BytesReceived() const { return m_bytesReceived; }

private:
    // Connects when needed. An operation let in while another one waits for
    // the server (a click during the wait) is refused here: the connection
    // carries one exchange at a time.
    void EnsureConnected();
    void Connect();
    // The seconds the server may stay silent from now on, on the socket
    // that is open and any that replaces it (STARTTLS).
    void AllowSilence(int seconds);
    void Login();
    void RefreshCapabilities();
    void Disconnect();
    void Select(const QByteArray& mailbox, uint32_t uidValidity, uint32_t* current = nullptr);
    void FetchChunks(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid,
                     const std::function<void(QByteArrayView)>& sink);
    // After the connection dropped during an APPEND: the new UID when the
    // server kept the message; else throws.
    uint32_t AfterLostAppend(const MailStoreError& lost);
    // The UID of a message appended since pending began whose bytes are the
    // appended ones, or 0.
    uint32_t FindAppended(const PendingReplacement& pending);
    // Removes the old message of a replacement whose new one is proven on
    // the server; forgets one whose new one never arrived.
    void SettlePendingReplacement();
    Removal RemoveNow(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid,
                      uint64_t unchangedSince = 0);
    // Marks uid \Deleted, if unchangedSince allows: false when it did not.
    bool MarkDeleted(uint32_t uid, uint64_t unchangedSince);
    // The open replacement outlives the connection, and the program: kept on
    // disk until it is settled.
    void KeepPending();
    void ClosePending();
    // Throws MailStoreError for a failed libetpan result; a broken stream
    // also drops the connection, so the next operation connects again.
    void Check(int result, const QString& what);
    // Runs one libetpan request through the server wait.
    int Call(const std::function<int()>& request);
    static void CountTraffic(mailimap* imap, int logType, const char* data, size_t size,
                             void* context);

    ImapAccount m_account;
    PasswordSource m_passwordSource;
    QByteArray m_password;
    mailimap* m_imap = nullptr;
    QByteArray m_selected;
    std::function<void(const QString&)> m_notice;
    std::shared_ptr<ServerWait> m_wait;
    bool m_waiting = false;
    int m_answerSeconds = DefaultAnswerSeconds;
    int m_silenceAllowed = 0;
    // Since a byte last went either way, or the request under way began.
    QElapsedTimer m_sinceTraffic;
    // The last failure was a wait that ran out.
    bool m_waitRanOut = false;
    // Why connecting failed in silence during this run.
    std::optional<MailStoreError> m_unanswered;
    std::optional<PendingReplacement> m_pending;
    bool m_pendingKept = false;
    bool m_toldLeftMarked = false;
    qint64 m_commands = 0;
    qint64 m_bytesReceived = 0;
};
