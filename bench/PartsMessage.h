#pragma once

#include <QString>

// Writes one message to path: a short text body and then `parts` small
// base64 attachments, each with a name of its own and content of its own.
// Returns the file's size in bytes, or -1 when it cannot be written.
qint64 WritePartsMessage(const QString& path, int parts);
