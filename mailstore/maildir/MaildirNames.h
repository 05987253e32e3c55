#pragma once

#include <QString>

// File names of a Maildir: "time.MusecPpidQn.host:2,FLAGS".
namespace MaildirNames {

// A name no other delivery on this host uses, without the ":2," info part:
// microseconds, process, counter and a random part.
// A rewritten message keeps the delivery time that its old name began with,
// so that it keeps its place among the folder's messages in later listings.
// mark, when given, ends the unique part.
QString UniqueName(const QString& previousName = QString(), const QString& mark = QString());
// The flags of a message file name ("RS" of "...:2,RS"); "" when it has none.
QString Flags(const QString& fileName);
// The name without its info part: what a mail client keeps when it changes
// the flags or moves the message from new/ to cur/.
QString Base(const QString& fileName);

} // namespace MaildirNames
