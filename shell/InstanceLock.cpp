#include "InstanceLock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A starting copy writes its name into the lock file at once; one that names
// no owner for longer was cut short.
constexpr qint64 WritingGraceSeconds = 2;

QString LockPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/quillmere.lock");
}

} // namespace

InstanceLock::InstanceLock() : m_lock(LockPath()) {
    // A copy that runs for days still holds its lock; only a copy that died
    // leaves a lock behind that may be taken over.
    m_lock.setStaleLockTime(0);
}

bool InstanceLock::TryAcquire() {
    if (m_lock.tryLock(0))
        return true;
    // Qt takes over a lock whose owner is gone, but not one that names no
    // owner at all (empty, cut short, unreadable): that would refuse every
    // start for ever.
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock.error() != QLockFile::LockFailedError ||
        m_lock.getLockInfo(&pid, &host, &application))
        return false;
    const QFileInfo file(LockPath());
    if (file.lastModified().secsTo(QDateTime::currentDateTime()) < WritingGraceSeconds)
        return false;
    return m_lock.removeStaleLockFile() && m_lock.tryLock(0);
}
