#pragma once

#include <QString>

// The replacements under way in one Maildir folder, one small file each in
// its tmp/: which old message file a new one replaces. A crash between the
// new file's arrival in cur/ and the old one's removal leaves the record, and
// the next listing of the folder finishes the replacement, so the folder
// holds each message once whatever stopped the program.
namespace MaildirJournal {

// Records on disk that the file oldPath is being replaced by newPath (both in
// the folder); returns the record's path. Throws MailStoreError.
QString Record(const QString& folder, const QString& oldPath, const QString& newPath);
// The replacement is complete: the record goes.
void Finish(const QString& record);
// Finishes what a crash left: where a record's new file is in place, the old
// one (under any flags a mail client gave it since) is removed; every record
// and every file the program left in tmp/ goes.
void Recover(const QString& folder);
// The program's own name for a new message file while it is written in tmp/.
QString TmpName(const QString& uniqueName);

} // namespace MaildirJournal
