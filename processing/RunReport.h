#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

class Attachment;
class SafeMailItem;

// A message a walk took attachments from, as a report for other programs
// names it.
struct MessageReport {
    QString folder;
    // Without its angle brackets; empty when the message has none.
    QString messageId;
    // Where the store keeps it: an IMAP UID, or a file.
    uint32_t uid = 0;
    QString file;
    QString subject;
    QString sender;
    QDateTime received;
};

// One attachment a walk took or would take.
struct AttachmentReport {
    QString fileName;
    QString mimeType;
    qint64 size = 0;
    // The file it was (or would be) saved as; empty when it was deleted.
    QString savedPath;
};

MessageReport ReportOf(const SafeMailItem& item, const QString& folderPath);
AttachmentReport ReportOf(const Attachment& attachment);
