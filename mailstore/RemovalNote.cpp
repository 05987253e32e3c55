#include "RemovalNote.h"

#include <QLocale>
#include <QUrl>
#include <utility>
#include <vector>

namespace {

QString SizeText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    const double kilobytes = bytes / 1024.0;
    if (kilobytes < 1024)
        return QStringLiteral("%1 KB").arg(kilobytes, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(kilobytes / 1024, 0, 'f', 1);
}

bool IsAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

// The note's own headers, in the order they are written.
std::vector<std::pair<QByteArray, QByteArray>> NoteFields(const RemovalNote& note) {
    char* name =
        g_mime_utils_header_encode_text(nullptr, note.fileName.toUtf8().constData(), "utf-8");
    std::vector<std::pair<QByteArray, QByteArray>> fields{
        {RemovalNoteHeader, name},
        {"X-Quillmere-Removed-Type", note.mimeType.toUtf8()},
        {"X-Quillmere-Removed-Size", QByteArray::number(note.size)},
        {"X-Quillmere-Removed-SHA256", note.sha256Hex},
    };
    g_free(name);
    if (!note.savedPath.isEmpty())
        fields.emplace_back("X-Quillmere-Saved-As",
                            QUrl::fromLocalFile(note.savedPath).toEncoded(QUrl::FullyEncoded));
    return fields;
}

} // namespace

QByteArray RemovalNote::Text(const QByteArray& lineBreak) const {
    const QString what = QStringLiteral("[Attachment \"%1\" (%2, %3) removed%4 by Quillmere on %5")
                             .arg(fileName, mimeType, SizeText(size),
                                  savedPath.isEmpty() ? QStringLiteral(" and deleted") : QString(),
                                  day.toString(Qt::ISODate));
    if (savedPath.isEmpty())
        return (what + QStringLiteral(".]")).toUtf8();
    // The address gets a line of its own: a long path then breaks no line
    // of the sentence, and a reader can take it whole.
    return (what + QStringLiteral("; saved as")).toUtf8() + lineBreak +
           QUrl::fromLocalFile(savedPath).toEncoded(QUrl::FullyEncoded) + ']';
}

QByteArray RemovalNote::Header(const QByteArray& text, const QByteArray& lineBreak) const {
    QByteArray header =
        "Content-Type: text/plain; charset=utf-8" + lineBreak + "Content-Disposition: inline" +
        lineBreak + "Content-Transfer-Encoding: " + (IsAscii(text) ? "7bit" : "8bit") + lineBreak;
    for (const auto& [name, value] : NoteFields(*this))
        header += name + ": " + value + lineBreak;
    return header;
}

GObjectRef<GMimeObject> RemovalNote::Part(const QByteArray& text) const {
    // The text goes in as it is: GMime's own setter would convert it to the
    // smallest charset that holds it, and the note would no longer read as
    // the bytes written.
    GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_charset(part, "utf-8");
    const auto stream = GObjectRef<GMimeStream>::adopt(
        g_mime_stream_mem_new_with_buffer(text.constData(), static_cast<size_t>(text.size())));
    const auto content = GObjectRef<GMimeDataWrapper>::adopt(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), content.get());
    g_mime_object_set_disposition(GMIME_OBJECT(part), "inline");
    for (const auto& [name, value] : NoteFields(*this))
        g_mime_object_set_header(GMIME_OBJECT(part), name.constData(), value.constData(), nullptr);
    return GObjectRef<GMimeObject>::adopt(GMIME_OBJECT(part));
}

bool IsRemovalNote(GMimeObject* part) {
    return g_mime_object_get_header(part, RemovalNoteHeader) != nullptr;
}
