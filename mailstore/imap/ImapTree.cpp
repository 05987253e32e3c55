/*
 * Builds the folder tree of one IMAP account from a single LIST answer. Each mailbox name is split
 * at its own delimiter, and the tree is walked down one level per part. A level that is not
 * selectable still becomes a folder, so its children have a parent, but it gets no mailbox.
 */
#include "ImapTree.h"

#include "ImapFolder.h"
#include "ImapSession.h"
#include "MailboxName.h"

std::shared_ptr<ImapFolder> OpenImapTree(const std::shared_ptr<ImapSession>& session,
                                         const QString& name) {
    // A delimiter of 0 means the server has no hierarchy, so the whole name is a single level.
    auto top = std::make_shared<ImapFolder>(session, name);
    for (const ImapSession::Mailbox& mailbox : session->List()) {
        const QList<QByteArray> levels = mailbox.delimiter ? mailbox.name.split(mailbox.delimiter)
                                                           : QList<QByteArray>{mailbox.name};
        std::shared_ptr<ImapFolder> folder = top;
        for (const QByteArray& level : levels) {
            // Only a top-level INBOX, in any case, is renamed. "Work/INBOX" keeps its decoded
            // name.
            const bool inbox = folder == top && level.compare("INBOX", Qt::CaseInsensitive) == 0;
            folder = folder->Child(inbox ? QStringLiteral("Inbox") : DecodeMailboxName(level));
        }
        if (mailbox.selectable)
            folder->SetMailbox(mailbox.name);
        folder->SetSpecialUse(mailbox.passedByInTrees);
    }
    return top;
}
