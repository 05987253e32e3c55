#include "DecodedContent.h"

#include "GObjectRef.h"

#include <algorithm>
#include <memory>

namespace {

constexpr size_t ReadChunk = 1 << 20;
constexpr size_t SmallestChunk = 4096;

bool IsEncoded(GMimeContentEncoding encoding) {
    return encoding == GMIME_CONTENT_ENCODING_BASE64 ||
           encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
           encoding == GMIME_CONTENT_ENCODING_UUENCODE;
}

// Runs a piece through filter, or finishes it when the input has ended.
void Filter(GMimeFilter* filter, char** data, size_t* length, bool complete) {
    size_t prespace = 0;
    if (complete)
        g_mime_filter_complete(filter, *data, *length, 0, data, length, &prespace);
    else if (*length > 0)
        g_mime_filter_filter(filter, *data, *length, 0, data, length, &prespace);
}

// Whether the transfer encoding carries lines rather than octets.
bool IsLineBased(GMimeContentEncoding encoding) {
    return encoding == GMIME_CONTENT_ENCODING_DEFAULT || encoding == GMIME_CONTENT_ENCODING_7BIT ||
           encoding == GMIME_CONTENT_ENCODING_8BIT ||
           encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
}

} // namespace

bool CopyDecoded(GMimeStream* source, GMimeContentEncoding encoding, const ByteSink& sink,
                 LineEnds lineEnds) {
    if (g_mime_stream_reset(source) != 0)
        return false;
    // Line ends are made local before decoding: a quoted-printable "=0D=0A"
    // is content, its hard line breaks are not.
    const auto localiser = lineEnds == LineEnds::Local && IsLineBased(encoding)
                               ? GObjectRef<GMimeFilter>::adopt(g_mime_filter_dos2unix_new(FALSE))
                               : GObjectRef<GMimeFilter>();
    const auto decoder =
        IsEncoded(encoding)
            ? GObjectRef<GMimeFilter>::adopt(g_mime_filter_basic_new(encoding, FALSE))
            : GObjectRef<GMimeFilter>();
    // A message of many small parts reads each of them: a buffer as big as the
    // part, not as the largest read, keeps that cost to the part's bytes.
    const gint64 length = g_mime_stream_length(source);
    const size_t size = length < 0
                            ? ReadChunk
                            : std::clamp(static_cast<size_t>(length) + 1, SmallestChunk, ReadChunk);
    // Every byte of it is read into before it is used: zeroing a megabyte per
    // part cost more than decoding a small one.
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    for (;;) {
        // A bounded stream refuses reads at its end rather than return 0.
        const ssize_t read =
            g_mime_stream_eos(source) ? 0 : g_mime_stream_read(source, buffer.get(), size);
        if (read < 0)
            return false;
        char* out = buffer.get();
        size_t length = static_cast<size_t>(read);
        if (localiser)
            Filter(localiser.get(), &out, &length, read == 0);
        if (decoder)
            Filter(decoder.get(), &out, &length, read == 0);
        if (length > 0 && !sink(out, length))
            return false;
        if (read == 0)
            return true;
    }
}
