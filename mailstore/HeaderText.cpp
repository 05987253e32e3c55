#include "HeaderText.h"

#include "EncodedWords.h"

QString DecodedHeaderText(GMimeObject* object, const char* name) {
    GMimeHeader* header =
        g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    if (!header)
        return {};
    // The raw value, not GMime's decoded one: it still has the encoded words
    // that GMime would cut short.
    char* unfolded =
        g_mime_utils_header_unfold(NormaliseEncodedWords(g_mime_header_get_raw_value(header)));
    char* decoded = g_mime_utils_header_decode_text(nullptr, unfolded);
    const QString text = QString::fromUtf8(decoded).trimmed();
    g_free(decoded);
    g_free(unfolded);
    return text;
}
