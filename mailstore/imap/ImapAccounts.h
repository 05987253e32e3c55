#pragma once

#include "ImapSession.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// The IMAP accounts of the command line, each with one session for the
// program's life: the namespace is opened again at every folder resolution,
// and the password is asked for once.
class ImapAccounts {
public:
    explicit ImapAccounts(PasswordSource password = {}) : m_password(std::move(password)) {}

    void SetPasswordSource(PasswordSource password) { m_password = std::move(password); }
    bool HasPasswordSource() const { return static_cast<bool>(m_password); }
    // Where a session says what the user should know (once per run).
    void SetNotice(std::function<void(const QString&)> notice) { m_notice = std::move(notice); }
    // How every session, made now or later, waits for its server.
    void SetServerWait(std::shared_ptr<ServerWait> wait);
    // How long a server of a session made from now on may stay silent while
    // it owes an answer.
    void SetAnswerSeconds(int seconds) { m_answerSeconds = seconds; }

    // The session of the account at url, made at its first use; throws
    // MailStoreError when the address is no IMAP account.
    std::shared_ptr<ImapSession> Session(const QString& url);

private:
    PasswordSource m_password;
    std::function<void(const QString&)> m_notice;
    std::shared_ptr<ServerWait> m_wait;
    int m_answerSeconds = ImapSession::DefaultAnswerSeconds;
    QHash<QString, std::shared_ptr<ImapSession>> m_sessions;
};
