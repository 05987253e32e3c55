#include "AttachmentRule.h"

#include "PartFileName.h"
#include "RemovalNote.h"

#include <QByteArray>
#include <algorithm>
#include <string_view>

namespace {

bool MarkedAttachment(GMimeObject* part) {
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(part);
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

bool IsType(GMimeObject* part, const char* type, const char* subtype) {
    return g_mime_content_type_is_type(g_mime_object_get_content_type(part), type, subtype);
}

bool IsSignature(GMimeObject* part) {
    return IsType(part, "application", "pgp-signature") ||
           IsType(part, "application", "pkcs7-signature") ||
           IsType(part, "application", "x-pkcs7-signature");
}

// A part whose bytes a signature covers, or whose content only a key opens.
bool IsSealed(GMimeObject* part) {
    return IsType(part, "multipart", "signed") || IsType(part, "multipart", "encrypted") ||
           IsType(part, "application", "pkcs7-mime") || IsType(part, "application", "x-pkcs7-mime");
}

// A message/rfc822 as the whole message is the message itself, not an
// attachment: its content is walked in its place.
GMimeObject* Content(GMimeMessage* message, GMimeMessage** container) {
    GMimeObject* content = g_mime_message_get_mime_part(message);
    while (content && GMIME_IS_MESSAGE_PART(content)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(content));
        if (!inner)
            break;
        *container = inner;
        content = g_mime_message_get_mime_part(inner);
    }
    return content;
}

class Walker {
public:
    explicit Walker(PartListing& listing) : m_listing(listing) {}

    void FindBodies(GMimeObject* part) {
        if (GMIME_IS_MULTIPART(part)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(part);
            for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
                FindBodies(g_mime_multipart_get_part(multipart, i));
            return;
        }
        if (!GMIME_IS_TEXT_PART(part) || MarkedAttachment(part))
            return;
        if (!m_listing.textBody && IsType(part, "text", "plain"))
            m_listing.textBody = part;
        else if (!m_listing.htmlBody && IsType(part, "text", "html"))
            m_listing.htmlBody = part;
    }

    void ListAttachments(GMimeObject* part, GMimeObject* container) {
        if (IsSealed(part)) {
            m_listing.sealedKept = true;
            return;
        }
        if (GMimeObject* data = AppleDoubleData(part);
            data &&
            (MarkedAttachment(part) || MarkedAttachment(data) || !PartFileName(data).isEmpty())) {
            m_listing.attachments.push_back({part, container});
            return;
        }
        if (GMIME_IS_MULTIPART(part)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(part);
            for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
                ListAttachments(g_mime_multipart_get_part(multipart, i), part);
            return;
        }
        // A note that a run left is never taken again.
        if (IsSignature(part) || IsRemovalNote(part))
            return;
        if (GMIME_IS_MESSAGE_PART(part) || MarkedAttachment(part) ||
            (part != m_listing.textBody && part != m_listing.htmlBody &&
             !PartFileName(part).isEmpty() && !ShownByHtmlBody(part)))
            m_listing.attachments.push_back({part, container});
    }

private:
    // Whether "cid:" and the part's Content-ID stand in the HTML body.
    bool ShownByHtmlBody(GMimeObject* part) {
        const char* contentId = g_mime_object_get_content_id(part);
        if (!m_listing.htmlBody || !contentId || !*contentId)
            return false;
        if (!m_referencesRead)
            ReadReferences();
        const QByteArray id(contentId);
        if (std::any_of(id.begin(), id.end(), EndsReference) || id.contains("cid:"))
            return m_html.contains("cid:" + id);
        const auto at = std::lower_bound(m_references.begin(), m_references.end(), id);
        return at != m_references.end() && at->startsWith(id);
    }

    static bool EndsReference(char c) {
        return std::string_view("\"'<>() \t\r\n").find(c) != std::string_view::npos;
    }

    // What follows each "cid:" of the HTML body, sorted, so that a message of
    // many inline parts looks each one up instead of searching the whole body
    // for it. A reference ends where no Content-ID goes on (a quote, a
    // bracket, a blank) and before the ":" of the next "cid:", so the pieces
    // never add up to more than the body.
    void ReadReferences() {
        m_referencesRead = true;
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(m_listing.htmlBody));
        m_html = QByteArray(text ? text : "");
        g_free(text);
        qsizetype at = m_html.indexOf("cid:");
        while (at >= 0) {
            const qsizetype next = m_html.indexOf("cid:", at + 4);
            const qsizetype limit = next < 0 ? m_html.size() : next + 3;
            qsizetype end = at + 4;
            while (end < limit && !EndsReference(m_html[end]))
                ++end;
            m_references.push_back(m_html.mid(at + 4, end - at - 4));
            at = next;
        }
        std::sort(m_references.begin(), m_references.end());
    }

    PartListing& m_listing;
    bool m_referencesRead = false;
    QByteArray m_html;
    std::vector<QByteArray> m_references;
};

} // namespace

GMimeObject* AppleDoubleData(GMimeObject* part) {
    if (!GMIME_IS_MULTIPART(part) || !IsType(part, "multipart", "appledouble"))
        return nullptr;
    GMimeMultipart* pair = GMIME_MULTIPART(part);
    return g_mime_multipart_get_count(pair) == 2 ? g_mime_multipart_get_part(pair, 1) : nullptr;
}

PartListing ListParts(GMimeMessage* message) {
    PartListing listing;
    GMimeMessage* container = message;
    GMimeObject* content = Content(message, &container);
    if (!content)
        return listing;
    Walker walker(listing);
    walker.FindBodies(content);
    walker.ListAttachments(content, GMIME_OBJECT(container));
    return listing;
}
