/*
 * Wraps one attachment part of a parsed MimeMessage: it names the part, streams its decoded
 * content, and hands removal back to the message that owns the tree and its edits. WriteContent is
 * the single reader; Size, SaveAsFile, IsSavedAs and DeleteLeavingNote all feed it a different
 * sink. Content comes from the part's bytes as stored in the file when the message can locate
 * them. Otherwise it comes from an attached message written anew, or else from GMime's data
 * wrapper. The size is cached in m_size, and SaveAsFile overwrites that cache with the size of the
 * file it staged.
 */
#include "MimeAttachment.h"

#include "AttachmentRule.h"
#include "DecodedContent.h"
#include "HeaderText.h"
#include "MailStoreError.h"
#include "MimeMessage.h"
#include "PartFileName.h"
#include "RemovalNote.h"
#include "StagedFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Null for anything that is not a message part, so callers can test and fetch in one step.
GMimeMessage* AttachedMessage(GMimeObject* part) {
    return GMIME_IS_MESSAGE_PART(part) ? g_mime_message_part_get_message(GMIME_MESSAGE_PART(part))
                                       : nullptr;
}

// Uses the preferred suffix of the MIME type: "image/png" gives "attachment.png", and a type the
// database has no suffix for gives "attachment". g_free releases the string GMime allocated.
QString NameFromType(GMimeObject* part) {
    char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part));
    const QString suffix =
        QMimeDatabase().mimeTypeForName(QString::fromUtf8(type)).preferredSuffix();
    g_free(type);
    return suffix.isEmpty() ? QStringLiteral("attachment") : QStringLiteral("attachment.") + suffix;
}

// For an AppleDouble pair it tries the data fork's file name, then the pair's, then the pair's
// first subpart's, and finally the data fork's type. Any other part uses its own file name, then
// an attached message's subject plus ".eml", then its type.
QString NameOf(GMimeObject* part) {
    if (GMimeObject* data = AppleDoubleData(part)) {
        for (GMimeObject* named :
             {data, part, g_mime_multipart_get_part(GMIME_MULTIPART(part), 0)}) {
            if (const QString name = PartFileName(named); !name.isEmpty())
                return name;
        }
        return NameFromType(data);
    }
    const QString name = PartFileName(part);
    if (!name.isEmpty())
        return name;
    if (GMimeMessage* attached = AttachedMessage(part)) {
        const QString subject = DecodedHeaderText(GMIME_OBJECT(attached), "Subject");
        if (!subject.isEmpty())
            return subject + QStringLiteral(".eml");
    }
    return NameFromType(part);
}

} // namespace

MimeAttachment::MimeAttachment(std::shared_ptr<MimeMessage> message, GMimeObject* part)
    : m_message(std::move(message)), m_part(GObjectRef<GMimeObject>::share(part)),
      m_fileName(NameOf(part)) {}

// A part is saved as it stands in the file, only its transfer encoding
// undone and its line ends made local: GMime writes an attached message out
// anew, and its own end of a leaf moves with the line ending of the delimiter
// after it. Of an AppleDouble pair the file is its data fork; the resource
// fork means nothing off a Mac.
GMimeObject* MimeAttachment::ContentPart() const {
    GMimeObject* data = AppleDoubleData(m_part.get());
    return data ? data : m_part.get();
}

bool MimeAttachment::WriteContent(const ByteSink& sink) const {
    GMimeObject* part = ContentPart();
    // With no Content-Transfer-Encoding header, GMime's default encoding is used.
    const char* transfer = g_mime_object_get_header(part, "Content-Transfer-Encoding");
    const GMimeContentEncoding encoding =
        transfer ? g_mime_content_encoding_from_string(transfer) : GMIME_CONTENT_ENCODING_DEFAULT;
    // Reading the located bytes through a substream of the file keeps the output equal to what the
    // file holds.
    if (const std::optional<ByteRange> body = m_message->StoredBody(part)) {
        const auto source = GObjectRef<GMimeStream>::adopt(
            g_mime_stream_substream(m_message->File(), body->begin, body->end));
        return CopyDecoded(source.get(), encoding, sink, LineEnds::Local);
    }
    // An attached message that cannot be located is serialised with the message's format options,
    // so its line ends follow the file's. A null attached message leaves the memory stream empty
    // and gives empty content.
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* attached = AttachedMessage(part);
        const auto memory = GObjectRef<GMimeStream>::adopt(g_mime_stream_mem_new());
        if (attached && g_mime_object_write_to_stream(GMIME_OBJECT(attached),
                                                      m_message->FormatOptions(), memory.get()) < 0)
            return false;
        return CopyDecoded(memory.get(), GMIME_CONTENT_ENCODING_DEFAULT, sink, LineEnds::Local);
    }
    GMimeDataWrapper* content =
        GMIME_IS_PART(part) ? g_mime_part_get_content(GMIME_PART(part)) : nullptr;
    // A part with no content wrapper counts as read successfully and gives zero bytes.
    if (!content)
        return true;
    return CopyDecoded(g_mime_data_wrapper_get_stream(content),
                       g_mime_data_wrapper_get_encoding(content), sink, LineEnds::Local);
}

// Every four characters of the base64 alphabet ('=' among them) are three
// bytes, less one for each '=' among the last two: what GMime's decoder
// gives for the same bytes, without decoding them.
std::optional<qint64> MimeAttachment::StoredBase64Size() const {
    GMimeObject* part = ContentPart();
    const char* transfer = g_mime_object_get_header(part, "Content-Transfer-Encoding");
    if (!transfer || g_mime_content_encoding_from_string(transfer) != GMIME_CONTENT_ENCODING_BASE64)
        return std::nullopt;
    const std::optional<ByteRange> body = m_message->StoredBody(part);
    if (!body)
        return std::nullopt;
    const auto source = GObjectRef<GMimeStream>::adopt(
        g_mime_stream_substream(m_message->File(), body->begin, body->end));
    // lastPads and oneBeforePads remember whether the last two counted symbols were '='. Line
    // breaks and other characters outside the alphabet are skipped.
    qint64 symbols = 0;
    bool lastPads = false;
    bool oneBeforePads = false;
    char buffer[64 * 1024];
    // A bounded stream answers a read at its end with -1, not 0.
    while (!g_mime_stream_eos(source.get())) {
        const ssize_t read = g_mime_stream_read(source.get(), buffer, sizeof buffer);
        if (read < 0)
            return std::nullopt;
        for (ssize_t i = 0; i < read; ++i) {
            const char c = buffer[i];
            const bool symbol = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '+' || c == '/';
            if (symbol || c == '=') {
                ++symbols;
                oneBeforePads = lastPads;
                lastPads = c == '=';
            }
        }
    }
    // "QUJD" gives 4 symbols and 3 bytes, "QUI=" gives 3−1=2, and "QQ==" gives 3−2=1. The min
    // keeps the result non-negative, so a lone "==" (2 symbols, 0 bytes) gives 0.
    const qint64 bytes = symbols / 4 * 3;
    return bytes - std::min<qint64>(int(lastPads) + int(oneBeforePads), bytes);
}

qint64 MimeAttachment::Size() const {
    // The base64 count avoids decoding. Only when it gives none does a counting pass run through
    // WriteContent, and a failed pass caches 0.
    if (!m_size)
        m_size = StoredBase64Size();
    if (!m_size) {
        qint64 counted = 0;
        const bool read = WriteContent([&counted](const char*, size_t length) {
            counted += static_cast<qint64>(length);
            return true;
        });
        m_size = read ? counted : 0;
    }
    return *m_size;
}

void MimeAttachment::SaveAsFile(const QString& path, const std::function<void()>& progress,
                                std::function<void()> landed) {
    // Each accepted chunk triggers progress. A sink that refuses a chunk stops WriteContent.
    StagedFile file(path, [&](const ByteSink& sink) {
        return WriteContent([&](const char* data, size_t length) {
            if (!sink(data, length))
                return false;
            if (progress)
                progress();
            return true;
        });
    });
    m_size = file.Size();
    file.SetLanded(std::move(landed));
    // The message takes the staged file and decides when it lands; landed is left for it to call.
    m_message->Saved(std::move(file));
}

QString MimeAttachment::MimeType() const {
    char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(ContentPart()));
    const QString text = QString::fromUtf8(type).toLower();
    g_free(type);
    return text;
}

bool MimeAttachment::IsSavedAs(const QString& path) const {
    QFile file(path);
    // Comparing sizes first avoids reading the content at all when the lengths differ.
    if (!file.open(QIODevice::ReadOnly) || file.size() != Size())
        return false;
    const bool same = WriteContent([&file](const char* data, size_t length) {
        const QByteArray saved = file.read(static_cast<qint64>(length));
        return saved.size() == static_cast<qsizetype>(length) &&
               std::memcmp(saved.constData(), data, length) == 0;
    });
    // atEnd rejects a file that still has bytes after the content matched.
    return same && file.atEnd();
}

void MimeAttachment::Delete() {
    m_message->Remove(m_part.get());
}

void MimeAttachment::DeleteLeavingNote(const QString& savedPath) {
    // The digest reads the whole decoded content before Remove runs. Remove throws if the part was
    // already removed.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!WriteContent([&hash](const char* data, size_t length) {
            hash.addData(QByteArrayView(data, static_cast<qsizetype>(length)));
            return true;
        }))
        throw MailStoreError(QStringLiteral("The attachment %1 cannot be read to note what it was.")
                                 .arg(m_fileName));
    m_message->Remove(m_part.get(),
                      RemovalNote{m_fileName, MimeType(), Size(), hash.result().toHex(), savedPath,
                                  QDate::currentDate()});
}
