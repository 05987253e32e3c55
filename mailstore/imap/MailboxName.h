#pragma once

#include <QByteArray>
#include <QString>

// A mailbox name as IMAP sends it (modified UTF-7, RFC 3501 5.1.3) as text:
// "Entw&APw-rfe" is "Entwürfe". A malformed shift is kept as it stands.
QString DecodeMailboxName(const QByteArray& name);
