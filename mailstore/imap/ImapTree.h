#pragma once

#include <QString>
#include <memory>

class ImapFolder;
class ImapSession;

// Reads the account's folders by one LIST into a top-level folder of that
// name ("user@host" unless taken). Names are shown decoded, with "/" between levels whatever
// the server's delimiter; INBOX is shown as "Inbox" like a Maildir's.
std::shared_ptr<ImapFolder> OpenImapTree(const std::shared_ptr<ImapSession>& session,
                                         const QString& name);
