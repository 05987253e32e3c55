#include "MessageStructure.h"

#include <QSet>
#include <algorithm>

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
        m_seen << boundary;
    }

    MessageStructure& m_structure;
    QSet<QByteArray> m_seen;
};

} // namespace

MessageStructure ReadStructure(GMimeMessage* message, const QString& parserTrouble) {
    MessageStructure structure;
    structure.ambiguity = parserTrouble;
    Walker(structure).Message(message, {});
    return structure;
}
