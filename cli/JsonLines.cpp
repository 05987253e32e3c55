/*
 * Builds the --json output lines. Each record is one compact JSON object: attachment and
 * left-message records share the message fields, and folder records carry the folder's counts.
 */
#include "JsonLines.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString Line(const QJsonObject& object) {
    // The compact form has no line breaks, and JSON escapes the line breaks inside strings, so
    // each record stays on one line.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject MessageFields(const char* record, const MessageReport& message) {
    QJsonObject object{{"record", record},
                       {"folder", message.folder},
                       {"message_id", message.messageId},
                       {"subject", message.subject},
                       {"sender", message.sender},
                       {"date", message.received.toString(Qt::ISODate)}};
    // uid and file are left out when zero or empty, rather than written as 0 or an empty string.
    if (message.uid != 0)
        object.insert("uid", qint64(message.uid));
    if (!message.file.isEmpty())
        object.insert("file", message.file);
    return object;
}

} // namespace

QString AttachmentJson(const MessageReport& message, const AttachmentReport& attachment,
                       const QString& action) {
    QJsonObject object = MessageFields("attachment", message);
    object.insert("file_name", attachment.fileName);
    object.insert("type", attachment.mimeType);
    object.insert("size", attachment.size);
    object.insert("action", action);
    // saved_path appears only for an attachment that was saved; a deleted one has no such field.
    if (!attachment.savedPath.isEmpty())
        object.insert("saved_path", attachment.savedPath);
    return Line(object);
}

QString FolderJson(const QString& folder, const RunCounts& counts) {
    return Line(QJsonObject{{"record", "folder"},
                            {"folder", folder},
                            {"found", counts.found},
                            {"checked", counts.checked},
                            {"changed", counts.changed},
                            {"signed_or_encrypted", counts.sealed},
                            {"marked_deleted", counts.markedDeleted}});
}

QString LeftMessageJson(const MessageReport& message, const QString& reason) {
    QJsonObject object = MessageFields("message", message);
    // A message that was left alone gets action "left" and the reason text as given.
    object.insert("action", "left");
    object.insert("reason", reason);
    return Line(object);
}
