#include "InstanceLock.h"

#include <QStandardPaths>

namespace {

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
    return m_lock.tryLock(0);
}
