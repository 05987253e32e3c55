#pragma once

#include <QString>

// The decoded size of each attachment: small as an inline logo or a
// signature card is, so that the parts, not their bytes, make the cost.
constexpr int PartBytes = 300;

// Writes one message to path: a short text body and then `parts` small
// base64 attachments, each with a name of its own and content of its own.
// Returns the file's size in bytes, or -1 when it cannot be written.
qint64 WritePartsMessage(const QString& path, int parts);
