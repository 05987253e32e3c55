/*
 * Renders a parsed message as flat text lines, walking the GMime tree depth first: H for a header,
 * M for a multipart, R for an attached message and L for a leaf, each with its nesting depth. A
 * leaf's line ends with a SHA-256 of its decoded content. That content is read from the original
 * file's bytes where StoredContent can place it. The enclosing boundaries for each part come from
 * the structure as ReadStructure builds it. Each MessageOutline call uses one Outliner.
 */
#include "MessageOutline.h"

#include "DecodedContent.h"
#include "GObjectRef.h"
#include "MailStoreError.h"
#include "PartFileName.h"
#include "PartSplice.h"

#include <QCryptographicHash>

namespace {

QByteArray MimeType(GMimeObject* object) {
    char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object));
    const QByteArray text(type);
    g_free(type);
    return text;
}

class Outliner {
public:
    Outliner(const MessageStructure& structure, GMimeStream* file)
        : m_structure(structure), m_file(file),
          m_bytes(GMIME_IS_STREAM_FS(file) ? GMIME_STREAM_FS(file)->fd : -1) {}

    void Message(GMimeMessage* message, int depth) {
        GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
        // Headers come in stored order with their raw values, so a Subject at depth 0 gives "H 0
        // Subject:" and its raw value. Content- headers are left out because the part lines show
        // their types.
        for (int i = 0; i < g_mime_header_list_get_count(headers); ++i) {
            GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
            const QByteArray name = g_mime_header_get_name(header);
            // A note that became a message's whole content brings its own
            // headers into the message's, where the parsed message has
            // none of them.
            if (qstrnicmp(name.constData(), "Content-", 8) != 0 &&
                qstrnicmp(name.constData(), "X-Quillmere-", 12) != 0)
                m_lines << "H " + QByteArray::number(depth) + ' ' + name + ':' +
                               g_mime_header_get_raw_value(header);
        }
        if (GMimeObject* body = g_mime_message_get_mime_part(message))
            Object(body, depth);
    }

    QByteArrayList Lines() const { return m_lines; }

private:
    void Object(GMimeObject* object, int depth) {
        const QByteArray at = QByteArray::number(depth) + ' ' + MimeType(object);
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            // A multipart/mixed with two parts at depth 0 gives "M 0 multipart/mixed 2", followed
            // by its parts at depth 1.
            m_lines << "M " + at + ' ' + QByteArray::number(count);
            for (int i = 0; i < count; ++i)
                Object(g_mime_multipart_get_part(multipart, i), depth + 1);
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            // An attached message gets an R line, then its own headers and body one level deeper.
            m_lines << "R " + at;
            if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
                Message(inner, depth + 1);
        } else if (GMIME_IS_PART(object)) {
            const char* disposition = g_mime_object_get_disposition(object);
            // A missing disposition prints as empty text.
            m_lines << "L " + at + "; " + QByteArray(disposition ? disposition : "") + "; " +
                           PartFileName(object).toUtf8() + "; " + ContentHash(GMIME_PART(object));
        }
    }

    QByteArray ContentHash(GMimePart* part) const {
        GMimeDataWrapper* content = g_mime_part_get_content(part);
        if (!content)
            return "none";
        GMimeStream* held = g_mime_data_wrapper_get_stream(content);
        // Shared, not adopted: the wrapper keeps its own reference, and this one keeps the stream
        // alive while it may be replaced below.
        GObjectRef<GMimeStream> source = GObjectRef<GMimeStream>::share(held);
        // Only a stream on the very file this outline reads from is replaced by the bytes as
        // stored there.
        if (GMIME_IS_STREAM_FS(held) && GMIME_STREAM_FS(held)->fd == m_bytes.Fd()) {
            const auto found = m_structure.enclosing.find(GMIME_OBJECT(part));
            const QByteArrayList enclosing =
                found == m_structure.enclosing.end() ? QByteArrayList() : found->second;
            // adopt takes over the new reference that g_mime_stream_substream returns.
            if (const std::optional<ByteRange> stored = StoredContent(m_bytes, part, enclosing))
                source = GObjectRef<GMimeStream>::adopt(
                    g_mime_stream_substream(m_file, stored->begin, stored->end));
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const bool read = CopyDecoded(source.get(), g_mime_data_wrapper_get_encoding(content),
                                      [&hash](const char* data, size_t length) {
                                          hash.addData(QByteArrayView(data, length));
                                          return true;
                                      });
        if (!read)
            throw MailStoreError(QStringLiteral("A part of the message cannot be read."));
        return hash.result().toHex();
    }

    const MessageStructure& m_structure;
    GMimeStream* m_file;
    MessageBytes m_bytes;
    QByteArrayList m_lines;
};

} // namespace

QByteArrayList MessageOutline(GMimeMessage* message, const MessageStructure& structure,
                              GMimeStream* file) {
    Outliner outliner(structure, file);
    outliner.Message(message, 0);
    return outliner.Lines();
}
