#pragma once

#include <QString>

// File names of a Maildir: "time.MusecPpidQn.host:2,FLAGS".
namespace MaildirNames {

// A name no other delivery on this host uses, without the ":2," info part.
QString UniqueName();
// The flags of a message file name ("RS" of "...:2,RS"); "" when it has none.
QString Flags(const QString& fileName);

} // namespace MaildirNames
