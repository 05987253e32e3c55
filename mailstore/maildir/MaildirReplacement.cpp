#include "MaildirReplacement.h"

#include "MaildirJournal.h"
#include "MaildirNames.h"
#include "mailstore/CommitSteps.h"
#include "mailstore/DurableFile.h"
#include "mailstore/MailStoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using CommitSteps::Reached;
using CommitSteps::Step;

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool StatOf(const QString& path, struct stat& info) {
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameContent(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The message's file under the name a mail client may have given it since:
// the same base name in cur/ or new/, the same file.
QString RenamedTo(const QString& folder, const QString& oldPath, const struct stat& identity) {
    const QString base = MaildirNames::Base(QFileInfo(oldPath).fileName());
    for (const QString& sub : {QStringLiteral("cur"), QStringLiteral("new")}) {
        const QDir dir(folder + '/' + sub);
        for (const QString& name : dir.entryList({base + QLatin1Char('*')}, QDir::Files)) {
            struct stat info;
            if (MaildirNames::Base(name) == base && StatOf(dir.filePath(name), info) &&
                SameFile(info, identity))
                return dir.filePath(name);
        }
    }
    return {};
}

MailStoreError ChangedMeanwhile(const QString& path) {
    return MailStoreError(
        QStringLiteral("The message %1 was deleted or changed by another program meanwhile; "
                       "it was left as that program left it, and any attachment saved from "
                       "it is kept.")
            .arg(path),
        MailStoreError::Kind::ChangedMeanwhile);
}

MailStoreError NotStored(const QString& path, int error) {
    return MailStoreError(
        QStringLiteral("The file %1 could not be stored: %2").arg(path, SystemError(error)));
}

// The new file in cur/ under the flags a mail client gave the old one.
QString WithFlagsOf(const QString& folder, const QString& newPath, const QString& oldPath) {
    const QString flags = MaildirNames::Flags(QFileInfo(oldPath).fileName());
    const QString newName = QFileInfo(newPath).fileName();
    if (flags == MaildirNames::Flags(newName))
        return newPath;
    const QString flagged = folder + QStringLiteral("/cur/") + MaildirNames::Base(newName) +
                            QStringLiteral(":2,") + flags;
    // The name is our own unique one; should it be taken all the same, the
    // message keeps the flags it was read with rather than be lost.
    if (!DurableFile::MoveNoReplace(newPath, flagged))
        return newPath;
    DurableFile::SyncDirectory(folder + QStringLiteral("/cur"));
    return flagged;
}

} // namespace

MaildirReplacement::MaildirReplacement(
    const QString& oldPath, const struct stat& identity,
    const std::function<void(int fd, const QString& path)>& write)
    : m_folder(QFileInfo(oldPath).absolutePath().section('/', 0, -2)), m_readPath(oldPath),
      m_oldPath(oldPath), m_identity(identity) {
    const QString tmpPath =
        m_folder + QStringLiteral("/tmp/") +
        MaildirJournal::TmpName(MaildirNames::UniqueName(QFileInfo(oldPath).fileName()));
    Reached(Step::Create, tmpPath);
    m_fd = ::open(QFile::encodeName(tmpPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                  m_identity.st_mode & 07777);
    if (m_fd < 0)
        throw MailStoreError(
            QStringLiteral("The file %1 cannot be created: %2").arg(tmpPath, SystemError(errno)));
    try {
        Reached(Step::Write, tmpPath);
        write(m_fd, tmpPath);
        const struct timespec times[2] = {m_identity.st_atim, m_identity.st_mtim};
        if (::futimens(m_fd, times) != 0)
            throw NotStored(tmpPath, errno);
    } catch (...) {
        ::close(m_fd);
        ::unlink(QFile::encodeName(tmpPath).constData());
        throw;
    }
    m_tmpPath = tmpPath;
    // Only a hint: the disk starts on the bytes now, and Sync waits for them.
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

MaildirReplacement::~MaildirReplacement() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_tmpPath.isEmpty())
        ::unlink(QFile::encodeName(m_tmpPath).constData());
}

void MaildirReplacement::Sync() {
    Reached(Step::Sync, m_tmpPath);
    const int fd = std::exchange(m_fd, -1);
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw NotStored(m_tmpPath, error);
    }
    if (::close(fd) != 0)
        throw NotStored(m_tmpPath, errno);
}

// The old file as it stands now: where a mail client renamed it, that name;
// nothing when it was deleted or changed meanwhile, and then the user's
// change wins.
QString MaildirReplacement::CurrentOldFile() const {
    struct stat now;
    if (StatOf(m_readPath, now) && SameContent(now, m_identity))
        return m_readPath;
    const QString renamed = RenamedTo(m_folder, m_readPath, m_identity);
    if (!renamed.isEmpty() && StatOf(renamed, now) && SameContent(now, m_identity))
        return renamed;
    return {};
}

void MaildirReplacement::Name() {
    Reached(Step::BeforeReplace, m_readPath);
    m_oldPath = CurrentOldFile();
    if (m_oldPath.isEmpty())
        throw ChangedMeanwhile(m_readPath);
    const QString flags = MaildirNames::Flags(QFileInfo(m_oldPath).fileName());
    for (int attempt = 1;; ++attempt) {
        const QString newPath = m_folder + QStringLiteral("/cur/") +
                                MaildirJournal::ReplacementName(QFileInfo(m_oldPath).fileName()) +
                                QStringLiteral(":2,") + flags;
        if (DurableFile::MoveNoReplace(m_tmpPath, newPath)) {
            m_tmpPath.clear();
            m_newPath = newPath;
            return;
        }
        const int error = errno;
        // Another file took the name meanwhile: take another one.
        if (error == EEXIST && attempt < 10)
            continue;
        throw MailStoreError(QStringLiteral("The message %1 could not be stored: %2")
                                 .arg(newPath, SystemError(error)));
    }
}

// A mail client may still rename the old file (new flags, or from new/ to
// cur/) or delete it after it was found: the new file then takes the flags
// the client gave and the renamed file goes. After a deletion, or a client
// that keeps renaming, the new file goes instead. Either way the folder
// holds the message once, as the client left it.
QString MaildirReplacement::RemoveOld() {
    QString oldPath = m_oldPath;
    for (int attempt = 1; attempt <= 10 && !oldPath.isEmpty(); ++attempt) {
        Reached(Step::Unlink, oldPath);
        if (::unlink(QFile::encodeName(oldPath).constData()) == 0)
            return m_newPath;
        if (errno != ENOENT) {
            const int error = errno;
            // Left beside the old file, the new copy would hide it from every
            // later listing for good: the message stays as it was instead.
            DurableFile::Remove(m_newPath);
            DurableFile::SyncDirectory(m_folder + QStringLiteral("/cur"));
            throw MailStoreError(QStringLiteral("The message %1 stays as it was: it cannot be "
                                                "removed to make way for its new copy: %2")
                                     .arg(oldPath, SystemError(error)),
                                 MailStoreError::Kind::NotChangedSafely);
        }
        oldPath = CurrentOldFile();
        if (!oldPath.isEmpty())
            m_newPath = WithFlagsOf(m_folder, m_newPath, oldPath);
    }
    DurableFile::Remove(m_newPath);
    DurableFile::SyncDirectory(m_folder + QStringLiteral("/cur"));
    throw ChangedMeanwhile(m_readPath);
}
