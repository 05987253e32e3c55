/*
 * Keeps one ImapSession per URL string, made at its first request and set up from the settings
 * held at that moment; only SetServerWait also reaches sessions already made.
 */
#include "ImapAccounts.h"

std::shared_ptr<ImapSession> ImapAccounts::Session(const QString& url) {
    // operator[] inserts an empty pointer on first use; keys are the exact strings, so two
    // spellings of one account make two sessions.
    std::shared_ptr<ImapSession>& session = m_sessions[url];
    if (!session) {
        // Late bound, so that a source set after the options were read is
        // the one asked.
        session =
            std::make_shared<ImapSession>(ParseImapUrl(url), [this](const ImapAccount& account) {
                // The callbacks read the members when called, so a source or notice set later is
                // the one used.
                return m_password ? m_password(account) : QString();
            });
        session->SetNotice([this](const QString& text) {
            if (m_notice)
                m_notice(text);
        });
        session->SetServerWait(m_wait);
        session->SetAnswerSeconds(m_answerSeconds);
    }
    return session;
}

void ImapAccounts::SetServerWait(std::shared_ptr<ServerWait> wait) {
    m_wait = std::move(wait);
    for (const std::shared_ptr<ImapSession>& session : std::as_const(m_sessions))
        session->SetServerWait(m_wait);
}
