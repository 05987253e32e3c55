#include "HeaderText.h"

#include "EncodedWords.h"
#include "GMimeLibrary.h"

QString DecodedHeaderText(GMimeObject* object, const char* name) {
    GMimeHeader* header =
        g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    if (!header)
        return {};
    // The raw value, not GMime's decoded one: it still has the encoded words
    // that GMime would cut short.
    return DecodedText(g_mime_header_get_raw_value(header));
}

QString DecodedText(const QByteArray& rawValue) {
    // IMAP listings decode headers before any message has been parsed.
    EnsureGMimeInitialised();
    char* unfolded = g_mime_utils_header_unfold(NormaliseEncodedWords(rawValue));
    char* decoded = g_mime_utils_header_decode_text(nullptr, unfolded);
    const QString text = QString::fromUtf8(decoded).trimmed();
    g_free(decoded);
    g_free(unfolded);
    return text;
}
