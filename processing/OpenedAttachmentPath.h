#pragma once

#include <QString>

// Where "Open The Attachment" puts its copies: "Opened Attachments" in the
// user's cache folder, writable also when the program is installed for the
// whole system.
QString OpenedAttachmentsFolder();

// The copy's path in that folder, under the attachment's own name made safe
// as a single file name. A copy already there is never replaced: the name
// then gets " (2)", " (3)" ... before its extension.
QString UnusedOpenedAttachmentPath(const QString& attachmentName);

// Copies are for a look at the time; those older than a week are removed so
// the cache does not grow without end. Sub-folders are left alone.
void RemoveOldOpenedCopies();
