#include "DurableFile.h"

#include "CommitSteps.h"
#include "HiddenPart.h"
#include "MailStoreError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using CommitSteps::Reached;
using CommitSteps::Step;

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void Fail(const QString& what, const QString& path, int error) {
    throw MailStoreError(what.arg(path, SystemError(error)));
}

// A file in the folder with no name yet; where the file system has no such
// files, one under a hidden name that no one else uses.
int CreateUnnamed(const QString& folder, QString& hiddenPath) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    return HiddenPart::Create(folder, hiddenPath);
}

bool LinkNamed(int fd, const QString& hiddenPath, const QString& path) {
    const QByteArray target = QFile::encodeName(path);
    if (!hiddenPath.isEmpty())
        return ::link(QFile::encodeName(hiddenPath).constData(), target.constData()) == 0;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

namespace DurableFile {

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t done = ::write(fd, data, length);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        data += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

void Land(const QString& path, const std::function<bool(const ByteSink& sink)>& write) {
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(path))
        Fail(QStringLiteral("The file %1 cannot be created: %2"), path, EEXIST);
    HiddenPart::RemoveStale(folder);
    QString hiddenPath;
    Reached(Step::Create, path);
    const int fd = CreateUnnamed(folder, hiddenPath);
    if (fd < 0)
        Fail(QStringLiteral("The file %1 cannot be created: %2"), path, errno);
    int error = 0;
    const bool written = write([&](const char* data, size_t length) {
        Reached(Step::Write, path);
        if (WriteAll(fd, data, length))
            return true;
        error = errno;
        return false;
    });
    if (written && error == 0) {
        Reached(Step::Sync, path);
        if (::fsync(fd) != 0)
            error = errno;
    }
    if (written && error == 0) {
        Reached(Step::Link, path);
        if (!LinkNamed(fd, hiddenPath, path))
            error = errno;
    }
    ::close(fd);
    if (!hiddenPath.isEmpty()) {
        Reached(Step::Unlink, hiddenPath);
        ::unlink(QFile::encodeName(hiddenPath).constData());
    }
    if (!written || error != 0) {
        if (error == 0)
            throw MailStoreError(
                QStringLiteral("The file %1 could not be written completely: the attachment "
                               "cannot be read")
                    .arg(path));
        Fail(error == EEXIST ? QStringLiteral("The file %1 cannot be created: %2")
                             : QStringLiteral("The file %1 could not be written completely: %2"),
             path, error);
    }
}

bool MoveNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    Reached(Step::Rename, to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a link fails on an existing name too.
    Reached(Step::Link, to);
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    Reached(Step::Unlink, from);
    ::unlink(source.constData());
    return true;
}

void SyncDirectory(const QString& path) {
    Reached(Step::SyncDirectory, path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        Fail(QStringLiteral("The folder %1 cannot be synced to disk: %2"), path, error);
    }
    ::close(fd);
}

void Remove(const QString& path) {
    Reached(Step::Unlink, path);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        Fail(QStringLiteral("The file %1 cannot be removed: %2"), path, errno);
}

} // namespace DurableFile
