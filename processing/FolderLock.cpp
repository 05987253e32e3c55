#include "FolderLock.h"

#include "mailstore/MailFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace {

// Not the runtime folder: cron starts its jobs without XDG_RUNTIME_DIR, so a
// job and the window would each lock in a folder of its own.
QString LockFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/quillmere/locks");
    QDir().mkpath(folder);
    return folder;
}

QString LockPath(const MailFolder& folder, const QString& folderPath) {
    const QString location = folder.Location();
    const QByteArray key = (location.isEmpty() ? folderPath : location).toUtf8();
    return LockFolder() + QStringLiteral("/folder-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".lock");
}

} // namespace

FolderLock::FolderLock(const MailFolder& folder, const QString& folderPath)
    : m_lock(LockPath(folder, folderPath)) {
    // A run may take hours; only a run that died leaves a lock to take over.
    m_lock.setStaleLockTime(0);
}

bool FolderLock::TryLock() {
    return m_lock.tryLock(0);
}

QString FolderBusyText(const QString& folderPath) {
    return QStringLiteral("Another Quillmere run is working on the folder %1; try again when it "
                          "has finished.")
        .arg(folderPath);
}
