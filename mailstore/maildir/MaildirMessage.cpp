#include "MaildirMessage.h"

#include "MaildirItems.h"
#include "MaildirNames.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/MimeMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A rename is only durable once the directory that holds the name is synced.
void SyncDirectory(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

MaildirMessage::MaildirMessage(std::shared_ptr<MaildirItems> items, int index, const QString& path)
    : m_items(std::move(items)), m_index(index), m_path(path), m_message(MimeMessage::Parse(path)) {
}

QString MaildirMessage::Subject() const {
    return m_message->Subject();
}

void MaildirMessage::SetSubject(const QString& subject) {
    m_message->SetSubject(subject);
}

QDateTime MaildirMessage::ReceivedTime() const {
    const QDateTime received = m_message->ReceivedHeaderTime();
    return received.isValid() ? received : QFileInfo(m_path).lastModified();
}

QString MaildirMessage::SenderName() const {
    return m_message->SenderName();
}

QString MaildirMessage::Body() const {
    return m_message->Body();
}

int MaildirMessage::AttachmentCount() const {
    return m_message->AttachmentCount();
}

std::shared_ptr<Attachment> MaildirMessage::AttachmentAt(int index) {
    return m_message->AttachmentAt(index);
}

// The message's parts are still read from the old file, so the new one is
// written beside it in tmp/, never over it. readBack gets the new file as
// parsed to check it, when it was.
QString MaildirMessage::WriteToTmp(const QString& folder,
                                   std::shared_ptr<MimeMessage>& readBack) const {
    struct stat old;
    if (::stat(QFile::encodeName(m_path).constData(), &old) != 0)
        throw MailStoreError(
            QStringLiteral("The message %1 is gone: %2").arg(m_path, SystemError(errno)));
    const QString tmpPath =
        folder + QStringLiteral("/tmp/") + MaildirNames::UniqueName(QFileInfo(m_path).fileName());
    const QByteArray tmpName = QFile::encodeName(tmpPath);
    const int fd =
        ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old.st_mode & 07777);
    if (fd < 0)
        throw MailStoreError(
            QStringLiteral("The file %1 cannot be created: %2").arg(tmpPath, SystemError(errno)));
    try {
        readBack = m_message->WriteVerified(fd, tmpPath);
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        if (::fsync(fd) != 0 || ::futimens(fd, times) != 0)
            throw MailStoreError(QStringLiteral("The file %1 could not be stored: %2")
                                     .arg(tmpPath, SystemError(errno)));
    } catch (...) {
        ::close(fd);
        ::unlink(tmpName.constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tmpName.constData());
        throw MailStoreError(
            QStringLiteral("The file %1 could not be stored: %2").arg(tmpPath, SystemError(error)));
    }
    return tmpPath;
}

void MaildirMessage::CheckChangeable() const {
    if (!m_message->Ambiguity().isEmpty())
        throw MailStoreError(QStringLiteral("The structure of the message %1 is ambiguous: %2.")
                                 .arg(m_path, m_message->Ambiguity()),
                             MailStoreError::Kind::StructureAmbiguous);
}

void MaildirMessage::Save() {
    if (!m_message->IsChanged())
        return;
    const QFileInfo old(m_path);
    const QString folder = old.dir().absolutePath().section('/', 0, -2);
    std::shared_ptr<MimeMessage> readBack;
    const QString tmpPath = WriteToTmp(folder, readBack);
    const QString newPath = folder + QStringLiteral("/cur/") + QFileInfo(tmpPath).fileName() +
                            QStringLiteral(":2,") + MaildirNames::Flags(old.fileName());
    if (::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(newPath).constData()) !=
        0) {
        const int error = errno;
        ::unlink(QFile::encodeName(tmpPath).constData());
        throw MailStoreError(QStringLiteral("The message %1 could not be stored: %2")
                                 .arg(newPath, SystemError(error)));
    }
    SyncDirectory(folder + QStringLiteral("/cur"));
    const QString oldPath = m_path;
    m_path = newPath;
    m_items->Rebind(m_index, newPath);
    readBack->Moved(newPath);
    m_message = readBack;
    if (::unlink(QFile::encodeName(oldPath).constData()) != 0)
        throw MailStoreError(
            QStringLiteral("The old copy %1 of the message could not be removed: %2")
                .arg(oldPath, SystemError(errno)));
    SyncDirectory(old.absolutePath());
}
