/*
 * Implements a folder of an IMAP account over a shared ImapSession: it names itself after the
 * account and mailbox, builds its sub-folders through Child, and lists its messages through an
 * ImapItems made on first use.
 */
#include "ImapFolder.h"

#include "ImapItems.h"
#include "ImapSession.h"
#include "mailstore/FolderCollection.h"

#include <algorithm>

ImapFolder::ImapFolder(std::shared_ptr<ImapSession> session, const QString& name,
                       const QByteArray& mailbox)
    : m_session(std::move(session)), m_name(name), m_mailbox(mailbox) {}

QString ImapFolder::RemoteName() const {
    // The top-level folder and \Noselect folders have no mailbox, hence no remote name.
    if (m_mailbox.isEmpty())
        return {};
    // The port is left out: every address that reaches the account is one.
    return m_session->Account().Name() + QLatin1Char('/') + QString::fromUtf8(m_mailbox);
}

std::shared_ptr<FolderCollection> ImapFolder::Folders() {
    // Each call sorts a copy by name; the order of m_children is left as built.
    std::vector<std::shared_ptr<MailFolder>> folders(m_children.begin(), m_children.end());
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
    return std::make_shared<FolderCollection>(std::move(folders));
}

std::shared_ptr<ItemCollection> ImapFolder::Items() {
    // Cached, so the listing runs once for this folder object however often Items is called.
    if (!m_items)
        m_items = std::make_shared<ImapItems>(m_session, m_mailbox);
    return m_items;
}

std::shared_ptr<ImapFolder> ImapFolder::Child(const QString& name) {
    for (const auto& child : m_children) {
        if (child->Name() == name)
            return child;
    }
    // A new child has no mailbox and holds only folders until SetMailbox gives it one.
    return m_children.emplace_back(std::make_shared<ImapFolder>(m_session, name));
}
