#include "OpenedAttachmentPath.h"

#include "SavedFilePath.h"

#include <QCoreApplication>

QString UnusedOpenedAttachmentPath(const QString& attachmentName) {
    return UnusedPath(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/Opened Attachments/"),
                      SingleFileName(attachmentName));
}
