#pragma once

#include <QString>

// Where "Open The Attachment" puts its copy: the folder "Opened Attachments"
// beside the program, under the attachment's own name made safe as a single
// file name. A copy already there is never replaced: the name then gets
// " (2)", " (3)" ... before its extension.
QString UnusedOpenedAttachmentPath(const QString& attachmentName);
