#pragma once

#include "mailstore/GMime.h"

#include <vector>

// A part listed as an attachment, with the container that holds it: a
// GMimeMultipart, or the GMimeMessage whose whole content it is. A Mac
// AppleDouble pair is listed as its multipart/appledouble, one attachment.
struct ListedPart {
    GMimeObject* part;
    GMimeObject* container;
};

// The parts of a message as a mail client shows them: the text and HTML
// bodies (null when absent) and the attachments in document order. The
// pointers borrow from the message's tree.
struct PartListing {
    GMimeObject* textBody = nullptr;
    GMimeObject* htmlBody = nullptr;
    std::vector<ListedPart> attachments;
    // The message has a signed or encrypted part: it stays as it is,
    // signature and all.
    bool sealedKept = false;
};

// An attachment is a part with Content-Disposition "attachment", a leaf that
// is not a body and carries a file name (unless it is an image the HTML body
// shows by Content-ID), or an attached message (message/rfc822). Nothing
// inside a signed or encrypted part is one, and a signature never is: taking
// either out would break the signature or lose the only copy of the content.
PartListing ListParts(GMimeMessage* message);

// The part of an AppleDouble pair that holds the file itself (the data fork,
// its second part); null for any other part.
GMimeObject* AppleDoubleData(GMimeObject* part);
