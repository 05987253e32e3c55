#include "PartSplice.h"

#include <algorithm>

namespace {

// Blanks GMime lets stand after a delimiter; a line longer than this is not
// taken for one.
constexpr qint64 MostPadding = 1024;

enum class DelimiterKind { None, Part, Close };

bool OnlyPadding(const QByteArray& rest) {
    return std::all_of(rest.begin(), rest.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// The delimiter line of boundary that starts at `at`, if it is one.
DelimiterKind DelimiterAt(const MessageBytes& bytes, qint64 at, const QByteArray& boundary) {
    const QByteArray dash = "--" + boundary;
    QByteArray line = bytes.Read(at, dash.size() + 2 + MostPadding);
    const qsizetype lineBreak = line.indexOf('\n');
    if (lineBreak >= 0)
        line.truncate(lineBreak);
    else if (line.size() > dash.size() + 2 + MostPadding - 1)
        return DelimiterKind::None;
    if (!line.startsWith(dash))
        return DelimiterKind::None;
    const QByteArray rest = line.mid(dash.size());
    if (OnlyPadding(rest))
        return DelimiterKind::Part;
    if (rest.startsWith("--") && OnlyPadding(rest.mid(2)))
        return DelimiterKind::Close;
    return DelimiterKind::None;
}

// Which of the boundaries, nearest first, delimits at `at`: -1 for none.
int DelimitingBoundary(const MessageBytes& bytes, qint64 at, const QByteArrayList& boundaries) {
    for (int i = 0; i < boundaries.size(); ++i) {
        if (DelimiterAt(bytes, at, boundaries[i]) != DelimiterKind::None)
            return i;
    }
    return -1;
}

// The line break before a delimiter line belongs to the delimiter.
qint64 BeforeLineBreak(const MessageBytes& bytes, qint64 delimiter, qint64 floor) {
    qint64 end = delimiter - 1;
    if (end > floor && bytes.Read(end - 1, 1) == "\r")
        --end;
    return std::max(floor, end);
}

qint64 FirstHeaderOffset(GMimeObject* object) {
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    qint64 first = -1;
    for (int i = 0; headers && i < g_mime_header_list_get_count(headers); ++i) {
        const qint64 offset =
            g_mime_header_get_offset(g_mime_header_list_get_header_at(headers, i));
        if (offset >= 0 && (first < 0 || offset < first))
            first = offset;
    }
    return first;
}

// GMime keeps a message's Content- headers with its body, not with the
// message, and either may come first in the file.
qint64 FirstMessageHeaderOffset(GMimeMessage* message) {
    const qint64 own = FirstHeaderOffset(GMIME_OBJECT(message));
    GMimeObject* body = g_mime_message_get_mime_part(message);
    const qint64 bodyFirst = body ? FirstHeaderOffset(body) : -1;
    return own < 0 ? bodyFirst : bodyFirst < 0 ? own : std::min(own, bodyFirst);
}

GMimeStream* ContentStream(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    return content ? g_mime_data_wrapper_get_stream(content) : nullptr;
}

// The last offset GMime reported inside the part: its headers, its
// content, and those of everything in it.
qint64 LastKnownOffset(GMimeObject* object) {
    qint64 last = FirstHeaderOffset(object);
    if (GMIME_IS_PART(object)) {
        if (GMimeStream* stream = ContentStream(GMIME_PART(object)))
            last = std::max<qint64>(last, stream->bound_end);
    } else if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            last = std::max(last, LastKnownOffset(g_mime_multipart_get_part(multipart, i)));
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))) {
            last = std::max(last, FirstMessageHeaderOffset(inner));
            if (GMimeObject* body = g_mime_message_get_mime_part(inner))
                last = std::max(last, LastKnownOffset(body));
        }
    }
    return last;
}

// The first delimiter line of the nearest boundary at or after `from`; nothing
// when a delimiter of an outer boundary comes first (the nearest multipart was
// never closed) or the file ends. `within` caps how far it may be.
std::optional<qint64> NextDelimiter(const MessageBytes& bytes, qint64 from,
                                    const QByteArrayList& boundaries, qint64 within) {
    qint64 line = from;
    if (line > 0 && bytes.Read(line - 1, 1) != "\n")
        line = bytes.NextLineStart(line);
    while (line >= 0 && line <= within) {
        const int boundary = DelimitingBoundary(bytes, line, boundaries);
        if (boundary == 0)
            return line;
        if (boundary > 0)
            return std::nullopt;
        line = bytes.NextLineStart(line);
    }
    return std::nullopt;
}

// Where the delimiter line after the part starts.
std::optional<qint64> PartEnd(const MessageBytes& bytes, GMimeObject* part,
                              const QByteArrayList& boundaries) {
    if (boundaries.isEmpty())
        return std::nullopt;
    if (GMIME_IS_PART(part)) {
        GMimeStream* stream = ContentStream(GMIME_PART(part));
        if (!stream || stream->bound_end < 0)
            return std::nullopt;
        // GMime ends a leaf's content at most a line break before it.
        return NextDelimiter(bytes, stream->bound_end, boundaries, stream->bound_end + 2);
    }
    const qint64 last = LastKnownOffset(part);
    if (last < 0)
        return std::nullopt;
    return NextDelimiter(bytes, last, boundaries, bytes.Size());
}

} // namespace

std::optional<ByteRange> StoredContent(const MessageBytes& bytes, GMimePart* part,
                                       const QByteArrayList& boundaries) {
    GMimeStream* stream = ContentStream(part);
    if (!stream || stream->bound_start < 0)
        return std::nullopt;
    if (boundaries.isEmpty())
        return stream->bound_end < 0
                   ? std::nullopt
                   : std::optional(ByteRange{stream->bound_start, stream->bound_end});
    const std::optional<qint64> end = PartEnd(bytes, GMIME_OBJECT(part), boundaries);
    if (!end || *end < stream->bound_start)
        return std::nullopt;
    return ByteRange{stream->bound_start, BeforeLineBreak(bytes, *end, stream->bound_start)};
}

std::optional<ByteRange> StoredMessage(const MessageBytes& bytes, GMimeMessagePart* part,
                                       const QByteArrayList& boundaries) {
    GMimeMessage* inner = g_mime_message_part_get_message(part);
    const qint64 begin = inner ? FirstMessageHeaderOffset(inner) : -1;
    if (begin < 0)
        return std::nullopt;
    const std::optional<qint64> end = PartEnd(bytes, GMIME_OBJECT(part), boundaries);
    if (!end || *end < begin)
        return std::nullopt;
    return ByteRange{begin, BeforeLineBreak(bytes, *end, begin)};
}

std::optional<ByteRange> LocatePart(const MessageBytes& bytes, GMimeObject* part,
                                    const QByteArrayList& boundaries) {
    const qint64 headers = FirstHeaderOffset(part);
    if (boundaries.isEmpty() || headers < 1)
        return std::nullopt;
    // The line that ends right before the headers must be the delimiter.
    const qint64 reach = boundaries.first().size() + 2 + MostPadding;
    const qint64 from = std::max<qint64>(0, headers - reach);
    const QByteArray before = bytes.Read(from, headers - from);
    if (!before.endsWith('\n'))
        return std::nullopt;
    const qsizetype previousBreak = before.lastIndexOf('\n', before.size() - 2);
    if (previousBreak < 0 && from > 0)
        return std::nullopt;
    const qint64 begin = from + previousBreak + 1;
    if (DelimiterAt(bytes, begin, boundaries.first()) != DelimiterKind::Part)
        return std::nullopt;
    const std::optional<qint64> end = PartEnd(bytes, part, boundaries);
    if (!end || *end <= headers)
        return std::nullopt;
    return ByteRange{begin, *end};
}

std::optional<ByteRange> HeaderLines(const MessageBytes& bytes, GMimeHeader* header) {
    const qint64 begin = g_mime_header_get_offset(header);
    const QByteArray name = g_mime_header_get_name(header);
    if (begin < 0 || qstrnicmp(bytes.Read(begin, name.size()).constData(), name.constData(),
                               static_cast<uint>(name.size())) != 0)
        return std::nullopt;
    qint64 end = bytes.NextLineStart(begin);
    while (end >= 0) {
        const QByteArray next = bytes.Read(end, 1);
        if (next != " " && next != "\t")
            break;
        end = bytes.NextLineStart(end);
    }
    return ByteRange{begin, end < 0 ? bytes.Size() : end};
}

qint64 HeaderBlockEnd(const MessageBytes& bytes, qint64 from) {
    for (qint64 line = from; line >= 0; line = bytes.NextLineStart(line)) {
        const QByteArray start = bytes.Read(line, 2);
        if (start.startsWith('\n') || start == "\r\n")
            return bytes.NextLineStart(line);
    }
    return bytes.Size();
}
