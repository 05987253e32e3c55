#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// How a replaced message leaves a Maildir folder. The new file's name carries
// a mark of the old file's base name, and the new file is on disk in cur/
// before the old one is removed. A crash, or a power failure that loses the
// removal, leaves both; a listing finds the old file by the mark and removes
// it, so the folder holds each message once whatever stopped the program,
// and the replacement costs no record of its own: one sync of cur/ makes it
// durable.
namespace MaildirJournal {

// A new unique name, without the info part, for the file that replaces the
// message file oldName.
QString ReplacementName(const QString& oldName);
// Of a folder's message files ("cur/<name>" or "new/<name>"), those whose
// replacement is among them too.
QList<QByteArray> Superseded(const QList<QByteArrayView>& files);
// Removes what a crash left in the folder: the superseded message files
// (from Superseded) and every file the program left in tmp/.
void Recover(const QString& folder, const QList<QByteArray>& superseded);
// The program's own name for a file it writes in tmp/.
QString TmpName(const QString& uniqueName);

} // namespace MaildirJournal
