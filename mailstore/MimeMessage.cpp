#include "MimeMessage.h"

#include "DurableFile.h"
#include "EncodedWords.h"
#include "GMimeLibrary.h"
#include "HeaderText.h"
#include "MailStoreError.h"
#include "MessageOutline.h"
#include "MimeAttachment.h"
#include "PartFileName.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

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

// What GMime's parser said makes parts of the input uncertain.
struct ParserTrouble {
    QString text;
    // Parts nested past its limit are not in the tree at all.
    bool hidesParts = false;
};

// Only what makes parts of the input uncertain counts; the many harmless
// warnings (an invalid encoded word, an unencoded 8-bit header) do not.
void NoteParserTrouble(gint64 offset, GMimeParserWarning warning, const gchar* item,
                       gpointer noted) {
    ParserTrouble& trouble = *static_cast<ParserTrouble*>(noted);
    if (warning == GMIME_CRIT_NESTING_OVERFLOW)
        trouble.hidesParts = true;
    if (!trouble.text.isEmpty())
        return;
    const QString at = QStringLiteral(" (at byte %1)").arg(offset);
    const QString what = QString::fromUtf8(item ? item : "");
    switch (warning) {
    case GMIME_CRIT_CONFLICTING_HEADER:
        trouble.text = QStringLiteral("the header %1 is given twice, differently").arg(what) + at;
        break;
    case GMIME_CRIT_CONFLICTING_PARAMETER:
        trouble.text =
            QStringLiteral("the parameter %1 is given twice, differently").arg(what) + at;
        break;
    case GMIME_CRIT_NESTING_OVERFLOW:
        trouble.text = QStringLiteral("its parts are nested too deeply") + at;
        break;
    default:
        break;
    }
}

// What stands where a removed part leaves its container empty, in the file
// and in GMime's tree.
QByteArray EmptyTextHeader(const QByteArray& lineBreak) {
    return "Content-Type: text/plain; charset=us-ascii" + lineBreak;
}

GObjectRef<GMimeObject> EmptyTextBody() {
    GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(text, "");
    return GObjectRef<GMimeObject>::adopt(GMIME_OBJECT(text));
}

} // namespace

std::shared_ptr<MimeMessage> MimeMessage::Parse(const QString& path) {
    EnsureGMimeInitialised();
    // Never blocks on a FIFO or device that stands where a message should.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw MailStoreError(
            QStringLiteral("The message %1 cannot be opened: %2").arg(path, SystemError()));
    auto file = GObjectRef<GMimeStream>::adopt(g_mime_stream_fs_new(fd));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw MailStoreError(QStringLiteral("%1 is not a message file.").arg(path));
    const QByteArray leading = LeadingBlankLines(fd);
    const auto stream =
        GObjectRef<GMimeStream>::adopt(g_mime_stream_substream(file.get(), leading.size(), -1));
    const auto parser = GObjectRef<GMimeParser>::adopt(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    const std::unique_ptr<GMimeParserOptions, void (*)(GMimeParserOptions*)> options(
        g_mime_parser_options_new(), &g_mime_parser_options_free);
    ParserTrouble trouble;
    g_mime_parser_options_set_warning_callback(options.get(), &NoteParserTrouble, &trouble);
    auto message = GObjectRef<GMimeMessage>::adopt(
        g_mime_parser_construct_message(parser.get(), options.get()));
    if (!message)
        throw MailStoreError(QStringLiteral("The file %1 is not a mail message.").arg(path));
    return std::shared_ptr<MimeMessage>(new MimeMessage(path, std::move(file), std::move(message),
                                                        leading, trouble.text, trouble.hidesParts));
}

MimeMessage::MimeMessage(const QString& path, GObjectRef<GMimeStream> file,
                         GObjectRef<GMimeMessage> message, QByteArray leading,
                         const QString& parserTrouble, bool hidesParts)
    : m_path(path), m_file(std::move(file)), m_bytes(GMIME_STREAM_FS(m_file.get())->fd),
      m_message(std::move(message)), m_leading(std::move(leading)),
      m_options(g_mime_format_options_new(), &g_mime_format_options_free),
      m_parts(ListParts(m_message.get())), m_left(static_cast<int>(m_parts.attachments.size())),
      m_structure(ReadStructure(m_message.get(), parserTrouble)), m_hidesParts(hidesParts) {
    for (size_t at = 0; at < m_parts.attachments.size(); ++at)
        m_listedAt.emplace(m_parts.attachments[at].part, static_cast<int>(at));
    if (UsesCrLf(m_message.get()))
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
    m_editable = false;
}

namespace {

// The first sender of the From header: a group's first member, or the name
// alone where there is no address.
struct Sender {
    QString name;
    QString address;
};

Sender FirstSender(GMimeMessage* message) {
    GMimeHeader* from =
        g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message)), "From");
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
    Sender found{QString::fromUtf8(internet_address_get_name(sender)).trimmed(), {}};
    if (INTERNET_ADDRESS_IS_MAILBOX(sender))
        found.address =
            QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(sender)));
    return found;
}

} // namespace

QString MimeMessage::SenderName() const {
    const Sender sender = FirstSender(m_message.get());
    return sender.name.isEmpty() ? sender.address : sender.name;
}

QString MimeMessage::SenderAddress() const {
    return FirstSender(m_message.get()).address;
}

QString MimeMessage::MessageId() const {
    return QString::fromUtf8(g_mime_message_get_message_id(m_message.get()));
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

const QString& MimeMessage::Ambiguity() const {
    if (!m_ambiguity)
        m_ambiguity = !m_structure.ambiguity.isEmpty()
                          ? m_structure.ambiguity
                          : DelimiterLookAlike(m_bytes, m_leading.size(), m_structure.boundaries);
    return *m_ambiguity;
}

QString MimeMessage::AmbiguityToReport() const {
    return !m_parts.attachments.empty() || m_hidesParts ? Ambiguity() : QString();
}

int MimeMessage::AttachmentCount() const {
    return m_left.Count();
}

std::shared_ptr<Attachment> MimeMessage::AttachmentAt(int index) {
    if (index < 1 || index > AttachmentCount())
        throw MailStoreError(QStringLiteral("There is no attachment number %1.").arg(index));
    return std::make_shared<MimeAttachment>(
        shared_from_this(),
        m_parts.attachments[static_cast<size_t>(m_left.PositionOf(index))].part);
}

std::optional<ByteRange> MimeMessage::StoredBody(GMimeObject* part) const {
    const auto found = m_structure.enclosing.find(part);
    if (found == m_structure.enclosing.end())
        return std::nullopt;
    if (GMIME_IS_PART(part))
        return StoredContent(m_bytes, GMIME_PART(part), found->second);
    if (GMIME_IS_MESSAGE_PART(part))
        return StoredMessage(m_bytes, GMIME_MESSAGE_PART(part), found->second);
    return std::nullopt;
}

void MimeMessage::Remove(GMimeObject* part, std::optional<RemovalNote> note) {
    const auto listed = m_listedAt.find(part);
    if (listed == m_listedAt.end() || !m_left.IsLeft(listed->second))
        throw MailStoreError(QStringLiteral("The attachment has already been removed."));
    m_left.TakeOut(listed->second);
    const ListedPart& entry = m_parts.attachments[static_cast<size_t>(listed->second)];
    if (GMIME_IS_MULTIPART(entry.container)) {
        const auto found = m_structure.enclosing.find(part);
        m_pending.push_back({part, GMIME_MULTIPART(entry.container),
                             found == m_structure.enclosing.end()
                                 ? std::nullopt
                                 : LocatePart(m_bytes, part, found->second),
                             std::move(note)});
    } else {
        CutWholeContent(part, note);
        // GMime adds a MIME-Version header with a new content; the file
        // gets none, so the message it must read back as has none either.
        GMimeHeaderList* headers = g_mime_object_get_header_list(entry.container);
        const bool hadVersion = g_mime_header_list_contains(headers, "MIME-Version");
        // The note of a whole content runs to the end of the file, its last
        // line break included.
        const auto body =
            note ? note->Part(note->Text(m_wholeLineBreak) + m_wholeLineBreak) : EmptyTextBody();
        g_mime_message_set_mime_part(GMIME_MESSAGE(entry.container), body.get());
        if (!hadVersion)
            g_mime_header_list_remove(headers, "MIME-Version");
    }
    m_changed = true;
}

// A message whose whole content is the attachment keeps its own headers;
// the part's Content- headers and content go, which leaves an empty text
// body or the note. Its content runs to the end of the file: only the
// outermost message, or messages it wraps whole, are such containers.
void MimeMessage::CutWholeContent(GMimeObject* part, const std::optional<RemovalNote>& note) {
    GMimeDataWrapper* content =
        GMIME_IS_PART(part) ? g_mime_part_get_content(GMIME_PART(part)) : nullptr;
    GMimeStream* stream = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (!stream || stream->bound_start < 0) {
        m_editable = false;
        return;
    }
    GMimeHeaderList* headers = g_mime_object_get_header_list(part);
    for (int i = 0; i < g_mime_header_list_get_count(headers); ++i) {
        const auto lines = HeaderLines(m_bytes, g_mime_header_list_get_header_at(headers, i));
        if (!lines) {
            m_editable = false;
            return;
        }
        const QByteArray lineBreak = LineBreakBefore(lines->end);
        if (i == 0)
            m_wholeLineBreak = lineBreak;
        QByteArray replacement;
        if (i == 0)
            replacement =
                note ? note->Header(note->Text(lineBreak), lineBreak) : EmptyTextHeader(lineBreak);
        m_edits.Add({lines->begin, lines->end, replacement});
    }
    m_edits.Add({stream->bound_start, m_bytes.Size(),
                 note ? note->Text(m_wholeLineBreak) + m_wholeLineBreak : QByteArray()});
}

QByteArray MimeMessage::LineBreakBefore(qint64 lineStart) const {
    return m_bytes.Read(lineStart - 2, 2) == "\r\n" ? QByteArray("\r\n") : QByteArray("\n");
}

QByteArray MimeMessage::NoteLineBreak(const Removal& removal) const {
    const qint64 afterDelimiter =
        removal.stored ? m_bytes.NextLineStart(removal.stored->begin) : -1;
    return afterDelimiter > 0 ? LineBreakBefore(afterDelimiter) : QByteArray("\n");
}

// Each multipart that lost parts is rebuilt once from the parts it keeps, as
// removing them one by one would shift the rest once per part.
void MimeMessage::ApplyRemovals() {
    std::unordered_map<GMimeObject*, const Removal*> removed;
    std::unordered_map<GMimeMultipart*, std::vector<const Removal*>> byMultipart;
    for (const Removal& removal : m_pending) {
        removed[removal.part] = &removal;
        byMultipart[removal.multipart].push_back(&removal);
    }
    for (auto& [multipart, removals] : byMultipart) {
        // A note stands where its part stood.
        std::vector<GObjectRef<GMimeObject>> kept;
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
            GMimeObject* part = g_mime_multipart_get_part(multipart, i);
            const auto gone = removed.find(part);
            if (gone == removed.end())
                kept.push_back(GObjectRef<GMimeObject>::share(part));
            else if (const std::optional<RemovalNote>& note = gone->second->note; note)
                kept.push_back(note->Part(note->Text(NoteLineBreak(*gone->second))));
        }
        g_mime_multipart_clear(multipart);
        for (const GObjectRef<GMimeObject>& part : kept)
            g_mime_multipart_add(multipart, part.get());
        if (std::any_of(removals.begin(), removals.end(),
                        [](const Removal* removal) { return !removal->stored; })) {
            m_editable = false;
            continue;
        }
        std::sort(removals.begin(), removals.end(), [](const Removal* a, const Removal* b) {
            return a->stored->begin < b->stored->begin;
        });
        size_t cutWhole = 0;
        if (kept.empty()) {
            g_mime_multipart_add(multipart, EmptyTextBody().get());
            CutEmptiedMultipart(*removals.front()->stored);
            cutWhole = 1;
        }
        for (size_t at = cutWhole; at < removals.size(); ++at) {
            if (removals[at]->note)
                PutNote(*removals[at]->stored, *removals[at]->note);
            else
                m_edits.Add({removals[at]->stored->begin, removals[at]->stored->end, {}});
        }
    }
    m_pending.clear();
}

void MimeMessage::PutNote(const ByteRange& stored, const RemovalNote& note) {
    const qint64 afterDelimiter = m_bytes.NextLineStart(stored.begin);
    if (afterDelimiter < 0 || afterDelimiter > stored.end) {
        m_editable = false;
        return;
    }
    const QByteArray lineBreak = LineBreakBefore(afterDelimiter);
    const QByteArray text = note.Text(lineBreak);
    // The line break before the next delimiter belongs to the delimiter.
    m_edits.Add(
        {afterDelimiter, stored.end, note.Header(text, lineBreak) + lineBreak + text + lineBreak});
}

// A multipart must keep one part: the first removed one leaves its delimiter
// line and an empty text part.
void MimeMessage::CutEmptiedMultipart(const ByteRange& stored) {
    const qint64 afterDelimiter = m_bytes.NextLineStart(stored.begin);
    if (afterDelimiter < 0 || afterDelimiter > stored.end) {
        m_editable = false;
        return;
    }
    const QByteArray lineBreak = LineBreakBefore(afterDelimiter);
    // The blank line that ends the header also ends the empty content:
    // a line break of its own there is read as content by GMime.
    m_edits.Add({afterDelimiter, stored.end, EmptyTextHeader(lineBreak) + lineBreak});
}

// mboxcl and some older systems read a message's body by its Content-Length:
// left stale, it would run the message into the next one or cut it short.
void MimeMessage::UpdateContentLength() {
    // GMime files it among the Content- headers of the message's content.
    GMimeObject* content = g_mime_message_get_mime_part(m_message.get());
    GMimeHeader* length = content ? g_mime_header_list_get_header(
                                        g_mime_object_get_header_list(content), "Content-Length")
                                  : nullptr;
    if (!length)
        return;
    const std::optional<ByteRange> lines = HeaderLines(m_bytes, length);
    const qint64 bodyStart = HeaderBlockEnd(m_bytes, m_leading.size());
    if (!lines || lines->end > bodyStart) {
        m_editable = false;
        return;
    }
    const QByteArray line = m_bytes.Read(lines->begin, lines->end - lines->begin);
    const qsizetype colon = line.indexOf(':');
    qsizetype lineEnd = line.size();
    while (lineEnd > colon + 1 && (line[lineEnd - 1] == '\n' || line[lineEnd - 1] == '\r'))
        --lineEnd;
    const qint64 newLength = m_bytes.Size() - bodyStart + m_edits.GrowthFrom(bodyStart);
    m_edits.Add(
        {lines->begin + colon + 1, lines->begin + lineEnd, ' ' + QByteArray::number(newLength)});
}

void MimeMessage::Saved(StagedFile file) {
    // Each staged file holds a descriptor until it lands.
    constexpr std::size_t MostStaged = 128;
    if (m_stagesSaves && m_staged.size() < MostStaged) {
        m_staged.push_back(std::move(file));
        return;
    }
    // The files on disk stay the first ones saved, so that whoever stores
    // the message can tell which of them landed by their number alone.
    LandStaged();
    LandNow(file);
}

void MimeMessage::LandStaged() {
    for (StagedFile& file : TakeStaged())
        LandNow(file);
}

// The file's name reaches the disk with its folder's sync, which WriteVerified
// does once per folder before the message changes.
void MimeMessage::LandNow(StagedFile& file) {
    file.Land();
    ++m_landed;
    const QString folder = QFileInfo(file.Path()).absolutePath();
    if (!m_savedInto.contains(folder))
        m_savedInto << folder;
}

std::shared_ptr<MimeMessage> MimeMessage::WriteVerified(int fd, const QString& path) {
    if (!Ambiguity().isEmpty())
        throw MailStoreError(QStringLiteral("The structure of the message %1 is ambiguous: %2.")
                                 .arg(m_path, Ambiguity()),
                             MailStoreError::Kind::StructureAmbiguous);
    for (const QString& folder : std::as_const(m_savedInto))
        DurableFile::SyncDirectory(folder);
    ApplyRemovals();
    UpdateContentLength();
    if (!m_editable || !m_edits.Settle())
        throw MailStoreError(
            QStringLiteral("The message %1 was left as it was: its attachment cannot be located "
                           "exactly in the file, and nothing else of it may change.")
                .arg(m_path),
            MailStoreError::Kind::NotChangedSafely);
    const QByteArrayList expected = Outline();
    m_edits.WriteTo(m_bytes, fd);
    if (m_edits.WrittenTo(m_bytes, fd)) {
        if (std::shared_ptr<MimeMessage> written = ReadBack(path);
            written && written->Outline() == expected)
            return written;
    }
    throw MailStoreError(
        QStringLiteral("The message %1 could not be changed safely: without its attachment it "
                       "would not read back as it was.")
            .arg(m_path),
        MailStoreError::Kind::NotChangedSafely);
}

std::shared_ptr<MimeMessage> MimeMessage::ReadBack(const QString& path) const {
    try {
        return Parse(path);
    } catch (const MailStoreError&) {
        return nullptr;
    }
}

QByteArrayList MimeMessage::Outline() const {
    return MessageOutline(m_message.get(), m_structure, m_file.get());
}
