#pragma once

#include <QString>

// The replacements under way in one Maildir folder. The new file of a
// message is written in tmp/ under a name that records which message it
// replaces, and is then linked into cur/ beside it: until the old file is
// removed, the file in tmp/ has a second link. A crash between the link and
// the old file's removal leaves it so, and the next listing of the folder
// finishes the replacement, so the folder holds each message once whatever
// stopped the program. The record costs no file and no sync of its own: it
// reaches the disk with the new file's.
namespace MaildirJournal {

// The name in tmp/ of a new file that replaces the message file oldPath.
QString ReplacementName(const QString& oldPath);
// Finishes what a crash left: where a replacement's new file is linked in
// place, the old one (under any flags a mail client gave it since) is
// removed; then every file the program left in tmp/ goes.
void Recover(const QString& folder);
// The program's own name for a file it writes in tmp/.
QString TmpName(const QString& uniqueName);

} // namespace MaildirJournal
