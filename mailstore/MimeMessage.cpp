#include "MimeMessage.h"

#include "EncodedWords.h"
#include "GMimeLibrary.h"
#include "HeaderText.h"
#include "MailStoreError.h"
#include "MimeAttachment.h"
#include "PartFileName.h"

#include <QFile>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// GMime keeps each raw header line's own ending; the first one tells how the
// file was written.
bool UsesCrLf(GMimeMessage* message) {
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    if (g_mime_header_list_get_count(headers) == 0)
        return false;
    const QByteArray raw =
        g_mime_header_get_raw_value(g_mime_header_list_get_header_at(headers, 0));
    return raw.endsWith("\r\n");
}

QString PartText(GMimeObject* part) {
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// Some senders put a line of blanks before the first header. GMime then finds
// no header at all, so the message is parsed after those lines and they are
// written back before it unchanged.
QByteArray LeadingBlankLines(int fd) {
    char head[4096];
    const ssize_t length = ::pread(fd, head, sizeof head, 0);
    qsizetype blankUpTo = 0;
    for (qsizetype at = 0; at < length; ++at) {
        if (head[at] == '\n')
            blankUpTo = at + 1;
        else if (head[at] != ' ' && head[at] != '\t' && head[at] != '\r')
            break;
    }
    return QByteArray(head, blankUpTo);
}

QString TypeOf(GMimeObject* part) {
    if (!part)
        return QStringLiteral("none");
    char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part));
    const QString text = QString::fromUtf8(type);
    g_free(type);
    return text;
}

GObjectRef<GMimeObject> EmptyTextBody() {
    GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(text, "");
    return GObjectRef<GMimeObject>::adopt(GMIME_OBJECT(text));
}

} // namespace

std::shared_ptr<MimeMessage> MimeMessage::Parse(const QString& path) {
    EnsureGMimeInitialised();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw MailStoreError(
            QStringLiteral("The message %1 cannot be opened: %2").arg(path, SystemError()));
    const QByteArray leading = LeadingBlankLines(fd);
    const auto file = GObjectRef<GMimeStream>::adopt(g_mime_stream_fs_new(fd));
    const auto stream =
        GObjectRef<GMimeStream>::adopt(g_mime_stream_substream(file.get(), leading.size(), -1));
    const auto parser = GObjectRef<GMimeParser>::adopt(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    auto message =
        GObjectRef<GMimeMessage>::adopt(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        throw MailStoreError(QStringLiteral("The file %1 is not a mail message.").arg(path));
    const bool crlf = UsesCrLf(message.get());
    return std::shared_ptr<MimeMessage>(new MimeMessage(path, std::move(message), crlf, leading));
}

MimeMessage::MimeMessage(const QString& path, GObjectRef<GMimeMessage> message, bool crlf,
                         QByteArray leading)
    : m_path(path), m_message(std::move(message)), m_leading(std::move(leading)),
      m_options(g_mime_format_options_new(), &g_mime_format_options_free),
      m_parts(ListParts(m_message.get())) {
    if (crlf)
        g_mime_format_options_set_newline_format(m_options.get(), GMIME_NEWLINE_FORMAT_DOS);
}

QString MimeMessage::Subject() const {
    return DecodedHeaderText(GMIME_OBJECT(m_message.get()), "Subject");
}

void MimeMessage::SetSubject(const QString& subject) {
    if (subject == Subject())
        return;
    g_mime_message_set_subject(m_message.get(), subject.toUtf8().constData(), nullptr);
    m_changed = true;
    m_onlyCuts = false;
}

QString MimeMessage::SenderName() const {
    GMimeHeader* from = g_mime_header_list_get_header(
        g_mime_object_get_header_list(GMIME_OBJECT(m_message.get())), "From");
    if (!from)
        return {};
    char* unfolded =
        g_mime_utils_header_unfold(NormaliseEncodedWords(g_mime_header_get_raw_value(from)));
    const auto addresses =
        GObjectRef<InternetAddressList>::adopt(internet_address_list_parse(nullptr, unfolded));
    g_free(unfolded);
    if (!addresses || internet_address_list_length(addresses.get()) == 0)
        return {};
    InternetAddress* sender = internet_address_list_get_address(addresses.get(), 0);
    if (INTERNET_ADDRESS_IS_GROUP(sender)) {
        InternetAddressList* members =
            internet_address_group_get_members(INTERNET_ADDRESS_GROUP(sender));
        if (internet_address_list_length(members) > 0)
            sender = internet_address_list_get_address(members, 0);
    }
    const QString name = QString::fromUtf8(internet_address_get_name(sender)).trimmed();
    if (!name.isEmpty() || !INTERNET_ADDRESS_IS_MAILBOX(sender))
        return name;
    return QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(sender)));
}

QString MimeMessage::Body() const {
    if (m_parts.textBody)
        return PartText(m_parts.textBody);
    if (m_parts.htmlBody)
        return QTextDocumentFragment::fromHtml(PartText(m_parts.htmlBody)).toPlainText();
    return {};
}

QDateTime MimeMessage::ReceivedHeaderTime() const {
    GMimeHeader* received = g_mime_header_list_get_header(
        g_mime_object_get_header_list(GMIME_OBJECT(m_message.get())), "Received");
    if (!received)
        return {};
    const QByteArray value = g_mime_header_get_value(received);
    const qsizetype semicolon = value.lastIndexOf(';');
    if (semicolon < 0)
        return {};
    GDateTime* date = g_mime_utils_header_decode_date(value.mid(semicolon + 1).constData());
    if (!date)
        return {};
    const QDateTime time = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));
    g_date_time_unref(date);
    return time;
}

int MimeMessage::AttachmentCount() const {
    return static_cast<int>(m_parts.attachments.size());
}

std::shared_ptr<Attachment> MimeMessage::AttachmentAt(int index) {
    if (index < 1 || index > AttachmentCount())
        throw MailStoreError(QStringLiteral("There is no attachment number %1.").arg(index));
    return std::make_shared<MimeAttachment>(
        shared_from_this(), m_parts.attachments[static_cast<size_t>(index - 1)].part);
}

std::optional<ByteRange> MimeMessage::StoredBody(GMimeObject* part) const {
    const auto listed =
        std::find_if(m_parts.attachments.begin(), m_parts.attachments.end(),
                     [part](const ListedPart& entry) { return entry.part == part; });
    if (listed == m_parts.attachments.end() || !GMIME_IS_MULTIPART(listed->container))
        return std::nullopt;
    const std::optional<ByteRange> body =
        LocateBody(m_path, part, GMIME_MULTIPART(listed->container));
    // A leaf's body must be where the parser found it, give or take the line
    // break before the next delimiter; else the parser's reading holds.
    if (body && GMIME_IS_PART(part)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        GMimeStream* stream = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
        if (!stream || stream->bound_start != body->begin || stream->bound_end < body->end ||
            stream->bound_end > body->end + 2)
            return std::nullopt;
    }
    return body;
}

void MimeMessage::Remove(GMimeObject* part) {
    const auto listed =
        std::find_if(m_parts.attachments.begin(), m_parts.attachments.end(),
                     [part](const ListedPart& entry) { return entry.part == part; });
    if (listed == m_parts.attachments.end())
        throw MailStoreError(QStringLiteral("The attachment has already been removed."));
    GMimeObject* container = listed->container;
    m_parts.attachments.erase(listed);
    if (GMIME_IS_MULTIPART(container)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(container);
        NoteCut(LocatePart(m_path, part, multipart));
        g_mime_multipart_remove(multipart, part);
        if (g_mime_multipart_get_count(multipart) == 0) {
            g_mime_multipart_add(multipart, EmptyTextBody().get());
            m_onlyCuts = false;
        }
    } else {
        g_mime_message_set_mime_part(GMIME_MESSAGE(container), EmptyTextBody().get());
        m_onlyCuts = false;
    }
    m_changed = true;
}

void MimeMessage::NoteCut(const std::optional<ByteRange>& cut) {
    if (!cut) {
        m_onlyCuts = false;
        return;
    }
    const auto later = std::find_if(m_cuts.begin(), m_cuts.end(), [&](const ByteRange& other) {
        return other.begin >= cut->end;
    });
    if (later != m_cuts.begin() && std::prev(later)->end > cut->begin)
        m_onlyCuts = false;
    m_cuts.insert(later, *cut);
}

std::shared_ptr<MimeMessage> MimeMessage::WriteTo(int fd, const QString& path) const {
    if (m_onlyCuts) {
        CopyWithout(m_path, m_cuts, fd);
        try {
            std::shared_ptr<MimeMessage> written = Parse(path);
            if (written->Outline() == Outline())
                return written;
        } catch (const MailStoreError&) {
        }
        // The cut did not give the message the parser sees: start again.
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
            throw MailStoreError(
                QStringLiteral("The message could not be written: %1").arg(SystemError()));
    }
    WriteSerialisedTo(fd);
    return nullptr;
}

QStringList MimeMessage::Outline() const {
    QStringList outline{TypeOf(m_parts.textBody), TypeOf(m_parts.htmlBody)};
    for (const ListedPart& listed : m_parts.attachments)
        outline << TypeOf(listed.part) + QLatin1Char(' ') + PartFileName(listed.part);
    return outline;
}

void MimeMessage::WriteSerialisedTo(int fd) const {
    const auto stream = GObjectRef<GMimeStream>::adopt(g_mime_stream_fs_new(fd));
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(stream.get()), FALSE);
    if (g_mime_stream_write(stream.get(), m_leading.constData(), m_leading.size()) < 0 ||
        g_mime_object_write_to_stream(GMIME_OBJECT(m_message.get()), m_options.get(),
                                      stream.get()) < 0 ||
        g_mime_stream_flush(stream.get()) != 0)
        throw MailStoreError(
            QStringLiteral("The message could not be written: %1").arg(SystemError()));
}
