#include "FolderLock.h"

#include "mailstore/MailFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Not the runtime folder: cron starts its jobs without XDG_RUNTIME_DIR; and
// not the cache folder a run is given, which cron may set otherwise: every
// run of the user has the home folder.
QString LockFolder() {
    const QString folder = QDir::homePath() + QStringLiteral("/.cache/quillmere/locks");
    QDir().mkpath(folder);
    return folder;
}

QString LockPath(const QString& folderPath) {
    return LockFolder() + QStringLiteral("/folder-") +
           QString::fromLatin1(
               QCryptographicHash::hash(folderPath.toUtf8(), QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".lock");
}

} // namespace

FolderLock::FolderLock(const MailFolder& folder, const QString& folderPath)
    : m_directory(folder.Location()) {
    if (!m_directory.isEmpty())
        return;
    const QString remote = folder.RemoteName();
    m_lockFile = std::make_unique<QLockFile>(LockPath(remote.isEmpty() ? folderPath : remote));
    // A run may take hours; only a run that died leaves a lock to take over.
    m_lockFile->setStaleLockTime(0);
}

FolderLock::~FolderLock() {
    if (m_directoryFd >= 0)
        ::close(m_directoryFd);
}

// The lock goes with the descriptor, so a killed run leaves none; a child the
// run starts (a password command) does not inherit it.
bool FolderLock::TryLock() {
    if (m_lockFile)
        return m_lockFile->tryLock(0);
    if (m_directoryFd < 0)
        m_directoryFd =
            ::open(QFile::encodeName(m_directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_directoryFd >= 0 && ::flock(m_directoryFd, LOCK_EX | LOCK_NB) == 0;
}

QString FolderBusyText(const QString& folderPath) {
    return QStringLiteral("Another Quillmere run is working on the folder %1; try again when it "
                          "has finished.")
        .arg(folderPath);
}
