#pragma once

#include "mailstore/GMime.h"

#include <vector>

// A part listed as an attachment, with the container that holds it: a
// GMimeMultipart, or the GMimeMessage whose whole content it is.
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
};

// An attachment is a part with Content-Disposition "attachment", a leaf that
// is not a body and carries a file name (unless it is an image the HTML body
// shows by Content-ID), or an attached message (message/rfc822).
PartListing ListParts(GMimeMessage* message);
