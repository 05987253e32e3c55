/*
 * Finds where opened copies of attachments go and clears out copies more than seven days old.
 */
#include "OpenedAttachmentPath.h"

#include "SavedFilePath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString OpenedAttachmentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/Opened Attachments");
}

QString UnusedOpenedAttachmentPath(const QString& attachmentName) {
    return UnusedPath(OpenedAttachmentsFolder() + QLatin1Char('/'), SingleFileName(attachmentName));
}

void RemoveOldOpenedCopies() {
    // Age is judged by last modification, so a copy edited since it was made is kept for a week
    // after that edit.
    const QDateTime weekAgo = QDateTime::currentDateTime().addDays(-7);
    const QDir folder(OpenedAttachmentsFolder());
    for (const QFileInfo& copy :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (copy.lastModified() < weekAgo)
            QFile::remove(copy.absoluteFilePath());
    }
}
