/*
 * Wraps POSIX file calls so that a move never replaces an existing file. Failures of syncing or
 * removal become MailStoreError with the system's text. Each step first passes through
 * CommitSteps::Reached, so a test hook sees it before the system call runs.
 */
#include "DurableFile.h"

#include "CommitSteps.h"
#include "MailStoreError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using CommitSteps::Reached;
using CommitSteps::Step;

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// what carries %1 for the path and %2 for the system's reason.
[[noreturn]] void Fail(const QString& what, const QString& path, int error) {
    throw MailStoreError(what.arg(path, SystemError(error)));
}

} // namespace

namespace DurableFile {

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        // A short write advances data and goes on with the rest; an interrupted call is simply
        // retried.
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

bool MoveNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    Reached(Step::Rename, to);
    // RENAME_NOREPLACE makes an existing target fail with EEXIST, and errno is left for the
    // caller.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    // EINVAL or ENOSYS means the flag is not available, so the link path below is tried.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a link fails on an existing name too.
    Reached(Step::Link, to);
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    // Once the link holds, the file has its new name, so true is returned whatever unlink reports.
    Reached(Step::Unlink, from);
    ::unlink(source.constData());
    return true;
}

void SyncDirectory(const QString& path) {
    Reached(Step::SyncDirectory, path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // errno is saved before close, which could change it.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        Fail(QStringLiteral("The folder %1 cannot be synced to disk: %2"), path, error);
    }
    ::close(fd);
}

void Remove(const QString& path) {
    Reached(Step::Unlink, path);
    // ENOENT counts as done, so removing an already-removed file succeeds.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        Fail(QStringLiteral("The file %1 cannot be removed: %2"), path, errno);
}

} // namespace DurableFile
