#include "ScratchFile.h"

#include "mailstore/HiddenPart.h"
#include "mailstore/MailStoreError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Not the system's temporary folder: what is there outlives a killed program
// and may be read by others, where a message is nobody else's business.
QString Folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/quillmere/messages");
}

QString MadeFolder() {
    const QString folder = Folder();
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace

ScratchFile::ScratchFile() {
    const QString folder = MadeFolder();
    m_fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
        return;
    }
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        m_fd = HiddenPart::Create(folder, m_hiddenPath);
        m_path = m_hiddenPath;
    }
    if (m_fd < 0)
        throw MailStoreError(QStringLiteral("No file for a message can be made in %1: %2")
                                 .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
}

ScratchFile::~ScratchFile() {
    // The name goes while the lock still keeps the next start's hands off.
    if (!m_hiddenPath.isEmpty())
        QFile::remove(m_hiddenPath);
    if (m_fd >= 0)
        ::close(m_fd);
}

void ScratchFile::RemoveLeftovers() {
    HiddenPart::RemoveStale(Folder());
}
