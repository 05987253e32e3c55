#pragma once

#include <QString>
#include <optional>

// What a generated folder holds, as the run's counts and the table need it.
struct MixedMaildirContents {
    int messages = 0;
    int messagesWithAttachments = 0;
    int attachments = 0;
    qint64 decodedBytes = 0;
    qint64 bytesOnDisk = 0;
};

// Writes a Maildir folder (cur/, new/, tmp/ under root) of `messages` messages
// in the mix of real mail: two in five without attachments, plain and
// alternative bodies, and one to three attachments of mixed kinds (base64
// binaries of 10 KB to 2 MB, quoted-printable text, attached messages) that
// together decode to about `decodedBytes`. The same arguments always give the
// same folder. Returns nothing when a file cannot be written.
std::optional<MixedMaildirContents> WriteMixedMaildir(const QString& root, int messages,
                                                      qint64 decodedBytes);
