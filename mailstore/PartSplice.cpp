#include "PartSplice.h"

#include "MailStoreError.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr qint64 Chunk = 1 << 20;

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray ReadAt(QFile& file, qint64 at, qint64 length) {
    if (length <= 0 || !file.seek(at))
        return {};
    return file.read(length);
}

bool EndsDelimiterLine(const QByteArray& text, qsizetype at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at == text.size() || text[at] == '\n' || text[at] == '\r' || text.mid(at, 2) == "--";
}

// The start of the delimiter line that ends just before the part's headers.
std::optional<qint64> DelimiterBefore(QFile& file, qint64 headers, const QByteArray& dashBoundary) {
    const qint64 base = qMax<qint64>(0, headers - dashBoundary.size() - 200);
    const QByteArray before = ReadAt(file, base, headers - base);
    const qsizetype at = before.lastIndexOf(dashBoundary);
    if (at < 0 || (base + at > 0 && (at == 0 || before[at - 1] != '\n')))
        return std::nullopt;
    // Only transport padding and the line break may stand between the
    // delimiter and the part's first header.
    const QByteArray rest = before.mid(at + dashBoundary.size()).trimmed();
    if (!rest.isEmpty())
        return std::nullopt;
    return base + at;
}

// The start of the next delimiter line of the same multipart after `from`.
std::optional<qint64> DelimiterAfter(QFile& file, qint64 from, const QByteArray& dashBoundary) {
    const QByteArray needle = '\n' + dashBoundary;
    for (qint64 at = from;; at += Chunk) {
        const QByteArray window = ReadAt(file, at, Chunk + needle.size() + 256);
        for (qsizetype hit = window.indexOf(needle); hit >= 0 && hit < Chunk;
             hit = window.indexOf(needle, hit + 1)) {
            if (EndsDelimiterLine(window, hit + needle.size()))
                return at + hit + 1;
        }
        if (window.size() <= Chunk)
            return std::nullopt;
    }
}

qint64 ContentEnd(GMimeObject* part) {
    if (!GMIME_IS_PART(part))
        return -1;
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    GMimeStream* stream = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    return stream ? stream->bound_end : -1;
}

} // namespace

std::optional<ByteRange> LocatePart(const QString& path, GMimeObject* part,
                                    GMimeMultipart* container) {
    const char* boundary = g_mime_multipart_get_boundary(container);
    GMimeHeaderList* headers = g_mime_object_get_header_list(part);
    if (!boundary || !*boundary || g_mime_header_list_get_count(headers) == 0)
        return std::nullopt;
    const qint64 headerOffset =
        g_mime_header_get_offset(g_mime_header_list_get_header_at(headers, 0));
    if (headerOffset < 0)
        return std::nullopt;
    const qint64 headerStart = headerOffset;
    const QByteArray dashBoundary = QByteArray("--") + boundary;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<qint64> begin = DelimiterBefore(file, headerStart, dashBoundary);
    // A leaf's content ends right before the line break of the next
    // delimiter; an attached message is searched from its headers on.
    const qint64 contentEnd = ContentEnd(part);
    const qint64 searchFrom = contentEnd >= 0 ? qMax(headerStart, contentEnd - 2) : headerStart;
    const std::optional<qint64> end = DelimiterAfter(file, searchFrom, dashBoundary);
    if (!begin || !end || *end <= headerStart)
        return std::nullopt;
    return ByteRange{*begin, *end};
}

std::optional<ByteRange> LocateBody(const QString& path, GMimeObject* part,
                                    GMimeMultipart* container) {
    const std::optional<ByteRange> whole = LocatePart(path, part, container);
    if (!whole)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The header block ends at the first empty line; a header block holds
    // none, so the first one after the delimiter line is it.
    const QByteArray head =
        ReadAt(file, whole->begin, qMin<qint64>(whole->end - whole->begin, Chunk));
    static const QRegularExpression emptyLine(QStringLiteral("\\n\\r?\\n"));
    const qsizetype blank = emptyLine.match(QString::fromLatin1(head)).capturedEnd();
    if (blank < 0)
        return std::nullopt;
    qint64 end = whole->end - 1;
    if (end > whole->begin && ReadAt(file, end - 1, 1) == "\r")
        --end;
    const qint64 begin = whole->begin + blank;
    return ByteRange{begin, qMax(begin, end)};
}

void CopyWithout(const QString& path, const std::vector<ByteRange>& cuts, int fd) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MailStoreError(
            QStringLiteral("The message %1 cannot be read: %2").arg(path, file.errorString()));
    auto copy = [&](qint64 from, qint64 to) {
        if (!file.seek(from))
            throw MailStoreError(QStringLiteral("The message %1 cannot be read.").arg(path));
        for (qint64 at = from; at < to;) {
            const QByteArray bytes = file.read(qMin(Chunk, to - at));
            if (bytes.isEmpty())
                throw MailStoreError(QStringLiteral("The message %1 ended early.").arg(path));
            for (qsizetype done = 0; done < bytes.size();) {
                const ssize_t written = ::write(fd, bytes.constData() + done, bytes.size() - done);
                if (written < 0)
                    throw MailStoreError(
                        QStringLiteral("The message could not be written: %1").arg(SystemError()));
                done += written;
            }
            at += bytes.size();
        }
    };
    qint64 at = 0;
    for (const ByteRange& cut : cuts) {
        copy(at, cut.begin);
        at = cut.end;
    }
    copy(at, file.size());
}
