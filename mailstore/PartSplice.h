#pragma once

#include "MessageBytes.h"

#include "mailstore/GMime.h"

#include <QByteArrayList>
#include <optional>
#include <vector>

// A stretch of the message file: [begin, end).
struct ByteRange {
    qint64 begin;
    qint64 end;
};

// Every place here starts from where GMime's parse found a part (its first
// header, its content's bounds) and only confirms, at that very place, the
// delimiter line GMime must have seen there, by GMime's own rule: "--" and the
// boundary, "--" for the close delimiter, then nothing but blanks. The
// boundaries are those of the multiparts around the part, nearest first.

// A leaf's content as it stands in the file: from where GMime found it to the
// line break that belongs to the delimiter after it. GMime's own end moves by
// a byte with that delimiter's line ending, this one does not. Nothing when
// the delimiter is not where GMime ended the content.
std::optional<ByteRange> StoredContent(const MessageBytes& bytes, GMimePart* part,
                                       const QByteArrayList& boundaries);

// An attached message as it stands in the file, from its first header to the
// line break before the delimiter after it.
std::optional<ByteRange> StoredMessage(const MessageBytes& bytes, GMimeMessagePart* part,
                                       const QByteArrayList& boundaries);

// A part of a multipart with the delimiter line before it, up to the start of
// the next delimiter line of that multipart: cutting it leaves every other
// byte where it was.
std::optional<ByteRange> LocatePart(const MessageBytes& bytes, GMimeObject* part,
                                    const QByteArrayList& boundaries);

// A header as it stands in the file: its first line and the folded lines
// after it, line breaks included.
std::optional<ByteRange> HeaderLines(const MessageBytes& bytes, GMimeHeader* header);

// Where the header block that starts at `from` ends: just after its blank
// line, or the end of the file when it has none.
qint64 HeaderBlockEnd(const MessageBytes& bytes, qint64 from);
