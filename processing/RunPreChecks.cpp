#include "RunPreChecks.h"

#include "mailstore/MailFolder.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

QString MailFolderRefusal(const QString& folderPath, const MailFolder& folder) {
    const QString reason = folder.CannotChangeReason();
    if (reason.isEmpty())
        return {};
    return QStringLiteral("The mail folder %1 cannot be changed: %2. Nothing was changed.")
        .arg(folderPath, reason);
}

QString SaveFolderRefusal(const QString& folderText) {
    const QFileInfo folder(folderText);
    QString reason;
    if (!folder.exists())
        reason = QStringLiteral("it does not exist");
    else if (!folder.isDir())
        reason = QStringLiteral("it is not a folder");
    else if (::access(QFile::encodeName(folderText).constData(), W_OK | X_OK) != 0)
        reason = QStringLiteral("it cannot be written to (%1)")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (reason.isEmpty())
        return {};
    return QStringLiteral("The file folder %1 cannot take the attachments: %2. Nothing was "
                          "changed.")
        .arg(folderText, reason);
}
