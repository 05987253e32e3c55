#include "PartFileName.h"

#include "EncodedWords.h"
#include "GObjectRef.h"

namespace {

QByteArray RawHeader(GMimeObject* part, const char* name) {
    GMimeHeader* header = g_mime_header_list_get_header(g_mime_object_get_header_list(part), name);
    return header ? QByteArray(g_mime_header_get_raw_value(header)) : QByteArray();
}

// A name sent as raw 8-bit text, with no charset declared, is most often
// UTF-8 and otherwise from a Windows mailer; GMime hands its bytes on as they
// are.
QString UndeclaredText(const char* name) {
    if (g_utf8_validate(name, -1, nullptr))
        return QString::fromUtf8(name);
    gchar* converted = g_convert(name, -1, "UTF-8", "WINDOWS-1252", nullptr, nullptr, nullptr);
    const QString text = converted ? QString::fromUtf8(converted) : QString::fromLatin1(name);
    g_free(converted);
    return text;
}

} // namespace

// GMime has already parsed these headers, but with the encoded-word fault;
// parsing the repaired raw text again gives the name a mail client shows.
QString PartFileName(GMimeObject* part) {
    const QByteArray disposition = RawHeader(part, "Content-Disposition");
    if (!disposition.isEmpty()) {
        const auto parsed = GObjectRef<GMimeContentDisposition>::adopt(
            g_mime_content_disposition_parse(nullptr, NormaliseEncodedWords(disposition)));
        const char* name =
            parsed ? g_mime_content_disposition_get_parameter(parsed.get(), "filename") : nullptr;
        if (name && *name)
            return UndeclaredText(name);
    }
    const QByteArray type = RawHeader(part, "Content-Type");
    if (!type.isEmpty()) {
        const auto parsed = GObjectRef<GMimeContentType>::adopt(
            g_mime_content_type_parse(nullptr, NormaliseEncodedWords(type)));
        const char* name =
            parsed ? g_mime_content_type_get_parameter(parsed.get(), "name") : nullptr;
        if (name && *name)
            return UndeclaredText(name);
    }
    return {};
}
