#include "MessageStructure.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

class Walker {
public:
    explicit Walker(MessageStructure& structure) : m_structure(structure) {}

    void Message(GMimeMessage* message, const QByteArrayList& enclosing) {
        if (GMimeObject* body = g_mime_message_get_mime_part(message))
            Object(body, enclosing);
    }

private:
    void Object(GMimeObject* object, const QByteArrayList& enclosing) {
        m_structure.enclosing[object] = enclosing;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const QByteArray boundary = g_mime_multipart_get_boundary(multipart);
            Note(boundary, enclosing);
            QByteArrayList inner = enclosing;
            inner.prepend(boundary);
            for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
                Object(g_mime_multipart_get_part(multipart, i), inner);
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
                Message(inner, enclosing);
        }
    }

    // RFC 2046 keeps a boundary out of everything it separates and has no
    // boundary begin with an enclosing one. Where one multipart's delimiter
    // line could be read as another's, parsers split the message differently.
    // A boundary that a sibling reuses after a missing close delimiter is
    // such a case too, so a boundary is compared with every other one of the
    // message, and with the enclosing ones also as a prefix.
    void Note(const QByteArray& boundary, const QByteArrayList& enclosing) {
        if (!m_structure.ambiguity.isEmpty())
            return;
        if (boundary.isEmpty()) {
            m_structure.ambiguity = QStringLiteral("a multipart has no boundary");
            return;
        }
        const bool reused = m_seen.contains(boundary);
        const bool prefixed =
            std::any_of(enclosing.begin(), enclosing.end(),
                        [&](const QByteArray& outer) { return boundary.startsWith(outer); });
        if (reused || prefixed)
            m_structure.ambiguity =
                (reused ? QStringLiteral("two multiparts share the boundary \"%1\"")
                        : QStringLiteral("the boundary \"%1\" begins with an enclosing one"))
                    .arg(QString::fromLatin1(boundary));
        if (!reused)
            m_structure.boundaries << boundary;
        m_seen << boundary;
    }

    MessageStructure& m_structure;
    QSet<QByteArray> m_seen;
};

constexpr qint64 ScanChunk = 1 << 20;
// Blanks a delimiter line may carry, as GMime allows them.
constexpr qint64 MostPadding = 1024;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the text after "--boundary" ends a delimiter line, with the line
// ending at `ends` (bare CR counts as padding where it is not among them).
bool EndsDelimiter(QByteArrayView rest, bool atFileEnd, std::string_view ends) {
    if (rest.startsWith("--"))
        rest = rest.sliced(2);
    for (qsizetype at = 0; at < rest.size(); ++at) {
        const char c = rest[at];
        if (ends.find(c) != std::string_view::npos)
            return true;
        if (!IsBlank(c) && c != '\r')
            return false;
    }
    return atFileEnd;
}

// Where the next "--" starts in data[from, limit), or -1. A search for the
// one byte runs at memory speed through base64, which holds no "-".
qsizetype NextDashes(const QByteArray& data, qsizetype from, qsizetype limit) {
    const char* const begin = data.constData();
    for (const char* at = begin + from; at < begin + limit;) {
        at = static_cast<const char*>(std::memchr(at, '-', begin + limit - at));
        if (!at)
            return -1;
        if (at + 1 < begin + data.size() && at[1] == '-')
            return at - begin;
        at += 2;
    }
    return -1;
}

} // namespace

QString DelimiterLookAlike(const MessageBytes& bytes, qint64 from,
                           const QByteArrayList& boundaries) {
    qsizetype longest = 0;
    for (const QByteArray& boundary : boundaries)
        longest = std::max(longest, boundary.size());
    if (longest == 0)
        return {};
    const qint64 reach = 2 + longest + 2 + MostPadding + 2;
    const qint64 size = bytes.Size();
    for (qint64 at = from; at < size; at += ScanChunk) {
        const qint64 start = at > from ? at - 1 : at;
        const QByteArray data = bytes.Read(start, at - start + ScanChunk + reach);
        const qsizetype limit = std::min<qsizetype>(data.size(), at - start + ScanChunk);
        for (qsizetype hit = NextDashes(data, at - start, limit); hit >= 0;
             hit = NextDashes(data, hit + 1, limit)) {
            const char before = start + hit == from ? '\n' : hit > 0 ? data[hit - 1] : '\0';
            if (before != '\n' && before != '\r')
                continue;
            for (const QByteArray& boundary : boundaries) {
                if (!QByteArrayView(data).sliced(hit + 2).startsWith(boundary))
                    continue;
                const QByteArrayView rest = QByteArrayView(data).sliced(hit + 2 + boundary.size());
                const bool atFileEnd = start + data.size() >= size;
                // GMime splits lines at LF alone; other readers at CR too.
                const bool gmime = before == '\n' && EndsDelimiter(rest, atFileEnd, "\n");
                const bool others = EndsDelimiter(rest, atFileEnd, "\r\n");
                if (gmime != others)
                    return QStringLiteral("the line at byte %1 is a delimiter of \"%2\" to some "
                                          "mail readers and not to others")
                        .arg(start + hit)
                        .arg(QString::fromLatin1(boundary));
            }
        }
    }
    return {};
}

MessageStructure ReadStructure(GMimeMessage* message, const QString& parserTrouble) {
    MessageStructure structure;
    structure.ambiguity = parserTrouble;
    Walker(structure).Message(message, {});
    return structure;
}
