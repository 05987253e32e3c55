#pragma once

#include "mailstore/MailFolder.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class ImapItems;
class ImapSession;

// A folder of an IMAP account. A folder without a mailbox (the account's
// top-level folder, or one the server marks \Noselect) only holds folders.
class ImapFolder : public MailFolder {
public:
    ImapFolder(std::shared_ptr<ImapSession> session, const QString& name,
               const QByteArray& mailbox = QByteArray());

    QString Name() const override { return m_name; }
    QString RemoteName() const override;
    std::shared_ptr<FolderCollection> Folders() override;
    std::shared_ptr<ItemCollection> Items() override;
    bool HoldsMessages() const override { return !m_mailbox.isEmpty(); }
    bool PassedByInTrees() const override { return m_specialUse || MailFolder::PassedByInTrees(); }

    void SetMailbox(const QByteArray& mailbox) { m_mailbox = mailbox; }
    // The server marks the mailbox as trash, junk or all mail.
    void SetSpecialUse(bool passedBy) { m_specialUse = passedBy; }
    // The sub-folder of that name, created without messages when missing.
    std::shared_ptr<ImapFolder> Child(const QString& name);

private:
    std::shared_ptr<ImapSession> m_session;
    QString m_name;
    QByteArray m_mailbox;
    bool m_specialUse = false;
    std::vector<std::shared_ptr<ImapFolder>> m_children;
    std::shared_ptr<ItemCollection> m_items;
};
