/*
 * Builds the report records of a message and of an attachment from their accessors; an
 * attachment's saved path is left empty here.
 */
#include "RunReport.h"

#include "mailstore/SafeMailItem.h"

MessageReport ReportOf(const SafeMailItem& item, const QString& folderPath) {
    return {folderPath,     item.MessageId(),     item.Uid(),         item.FilePath(),
            item.Subject(), item.SenderAddress(), item.ReceivedTime()};
}

AttachmentReport ReportOf(const Attachment& attachment) {
    return {attachment.FileName(), attachment.MimeType(), attachment.Size(), {}};
}
