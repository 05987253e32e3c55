#include "MimeAttachment.h"

#include "HeaderText.h"
#include "MailStoreError.h"
#include "MimeMessage.h"
#include "PartFileName.h"

#include <QFile>
#include <QMimeDatabase>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

GMimeMessage* AttachedMessage(GMimeObject* part) {
    return GMIME_IS_MESSAGE_PART(part) ? g_mime_message_part_get_message(GMIME_MESSAGE_PART(part))
                                       : nullptr;
}

QString NameFromType(GMimeObject* part) {
    char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part));
    const QString suffix =
        QMimeDatabase().mimeTypeForName(QString::fromUtf8(type)).preferredSuffix();
    g_free(type);
    return suffix.isEmpty() ? QStringLiteral("attachment") : QStringLiteral("attachment.") + suffix;
}

QString NameOf(GMimeObject* part) {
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
// undone: GMime writes an attached message out anew, and keeps a CR that
// belongs to the next delimiter at the end of some leaves.
ssize_t MimeAttachment::WriteStoredBody(const ByteRange& body, GMimeStream* stream) const {
    const int fd = ::open(QFile::encodeName(m_message->Path()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto file = GObjectRef<GMimeStream>::adopt(g_mime_stream_fs_new(fd));
    const auto source =
        GObjectRef<GMimeStream>::adopt(g_mime_stream_substream(file.get(), body.begin, body.end));
    const auto decoded = GObjectRef<GMimeStream>::adopt(g_mime_stream_filter_new(stream));
    const char* transfer = g_mime_object_get_header(m_part.get(), "Content-Transfer-Encoding");
    const GMimeContentEncoding encoding =
        transfer ? g_mime_content_encoding_from_string(transfer) : GMIME_CONTENT_ENCODING_DEFAULT;
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 ||
        encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
        const auto decoder =
            GObjectRef<GMimeFilter>::adopt(g_mime_filter_basic_new(encoding, FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(decoded.get()), decoder.get());
    }
    const ssize_t written = g_mime_stream_write_to_stream(source.get(), decoded.get());
    return written < 0 || g_mime_stream_flush(decoded.get()) != 0 ? -1 : written;
}

ssize_t MimeAttachment::WriteContent(GMimeStream* stream) const {
    if (const std::optional<ByteRange> body = m_message->StoredBody(m_part.get()))
        return WriteStoredBody(*body, stream);
    if (GMIME_IS_MESSAGE_PART(m_part.get())) {
        GMimeMessage* attached = AttachedMessage(m_part.get());
        return attached ? g_mime_object_write_to_stream(GMIME_OBJECT(attached),
                                                        m_message->FormatOptions(), stream)
                        : 0;
    }
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(m_part.get()));
    return content ? g_mime_data_wrapper_write_to_stream(content, stream) : 0;
}

qint64 MimeAttachment::Size() const {
    if (!m_size) {
        const auto counter = GObjectRef<GMimeStream>::adopt(g_mime_stream_null_new());
        m_size = WriteContent(counter.get()) < 0
                     ? 0
                     : static_cast<qint64>(GMIME_STREAM_NULL(counter.get())->written);
    }
    return *m_size;
}

void MimeAttachment::SaveAsFile(const QString& path) {
    const QByteArray fileName = QFile::encodeName(path);
    const int fd = ::open(fileName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw MailStoreError(QStringLiteral("The file %1 cannot be created: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const auto stream = GObjectRef<GMimeStream>::adopt(g_mime_stream_fs_new(fd));
    errno = 0;
    const bool written = WriteContent(stream.get()) >= 0 &&
                         g_mime_stream_flush(stream.get()) == 0 && ::fsync(fd) == 0;
    const int writeError = errno;
    if (g_mime_stream_close(stream.get()) == 0 && written)
        return;
    const int error = written ? errno : writeError;
    ::unlink(fileName.constData());
    throw MailStoreError(QStringLiteral("The file %1 could not be written completely: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

void MimeAttachment::Delete() {
    m_message->Remove(m_part.get());
}
