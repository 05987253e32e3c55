#pragma once

#include "mailstore/GMime.h"

#include <QString>
#include <optional>
#include <vector>

// A removed part's bytes in the message file: from the start of the
// delimiter line before it to the start of the delimiter line after it, so
// that cutting them leaves the neighbouring parts byte for byte as they were.
struct ByteRange {
    qint64 begin;
    qint64 end;
};

// Where the part lies in the file that the message was parsed from, by the
// parser's offsets into that file. Nothing when the part cannot be located
// exactly, for example in a multipart without its closing delimiter.
std::optional<ByteRange> LocatePart(const QString& path, GMimeObject* part,
                                    GMimeMultipart* container);

// The part's body as it stands in the file: from after its header block to
// the line break before the next delimiter, which belongs to the delimiter.
std::optional<ByteRange> LocateBody(const QString& path, GMimeObject* part,
                                    GMimeMultipart* container);

// Copies the file to fd without the cuts (sorted, not overlapping); throws
// MailStoreError on a read or write error.
void CopyWithout(const QString& path, const std::vector<ByteRange>& cuts, int fd);
