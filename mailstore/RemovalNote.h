#pragma once

#include "GObjectRef.h"

#include "mailstore/GMime.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// What stands in a message where an attachment was taken out: a short
// text/plain part that any mail program shows, and headers on it that name
// the attachment, its size, the SHA-256 of its decoded bytes and the file it
// was saved as, for programs that look for the file again.
struct RemovalNote {
    QString fileName;
    QString mimeType;
    qint64 size = 0;
    QByteArray sha256Hex;
    // Empty when the attachment was deleted.
    QString savedPath;
    QDate day;

    // The text a person reads, its lines ended by lineBreak and the last
    // one not ended.
    QByteArray Text(const QByteArray& lineBreak) const;
    // The note part's header lines, each ended by lineBreak, for the text
    // given.
    QByteArray Header(const QByteArray& text, const QByteArray& lineBreak) const;
    // The note part as GMime holds it, with content exactly text.
    GObjectRef<GMimeObject> Part(const QByteArray& text) const;
};

// The header that marks a note; a part that carries it is never an
// attachment.
inline constexpr const char* RemovalNoteHeader = "X-Quillmere-Removed";

// Whether the part is a note a run left.
bool IsRemovalNote(GMimeObject* part);
