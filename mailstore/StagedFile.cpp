/*
 * Stages a file by writing it into an unnamed file in the target folder, or into a hidden name
 * where the file system lacks unnamed files; Land then syncs it and links it to its final name.
 * The constructor fails before creating anything when the name exists, clears stale hidden files
 * and streams the writer's bytes in. Land closes the descriptor, so it is the last call that uses
 * the file. Close releases the descriptor and unlinks any hidden name, so a dropped or failed file
 * leaves nothing under its name.
 */
#include "StagedFile.h"

#include "CommitSteps.h"
#include "DurableFile.h"
#include "HiddenPart.h"
#include "MailStoreError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using CommitSteps::Reached;
using CommitSteps::Step;

namespace {

// Fills the message's two placeholders with the path and the system's text for error, then throws.
[[noreturn]] void Fail(const QString& what, const QString& path, int error) {
    throw MailStoreError(what.arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

const QString CannotCreate = QStringLiteral("The file %1 cannot be created: %2");
const QString NotComplete = QStringLiteral("The file %1 could not be written completely: %2");

// A file in the folder with no name yet; where the file system has no such
// files, one under a hidden name that no one else uses.
int CreateUnnamed(const QString& folder, QString& hiddenPath) {
    // O_TMPFILE on the folder gives an inode with no directory entry; it gets one only when
    // linked, so a crash before Land leaves nothing.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // A success, or any failure other than these three (which signal that the kernel or file
    // system cannot make O_TMPFILE files), is returned unchanged for the caller to report; only
    // these three fall back to a hidden name.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    return HiddenPart::Create(folder, hiddenPath);
}

// link and linkat both fail with EEXIST when path already exists, so landing never replaces
// another file; a hidden name is removed afterwards by Close.
bool LinkNamed(int fd, const QString& hiddenPath, const QString& path) {
    const QByteArray target = QFile::encodeName(path);
    if (!hiddenPath.isEmpty())
        return ::link(QFile::encodeName(hiddenPath).constData(), target.constData()) == 0;
    // For an unnamed file, its /proc/self/fd entry followed with AT_SYMLINK_FOLLOW names the open
    // inode itself; 64 bytes hold the prefix and any int.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

StagedFile::StagedFile(const QString& path, const std::function<bool(const ByteSink& sink)>& write)
    : m_path(path) {
    const QString folder = QFileInfo(path).absolutePath();
    // Checked first so an existing name fails before any file is made; the link in Land still
    // refuses a name that appears meanwhile.
    if (QFileInfo::exists(path))
        Fail(CannotCreate, path, EEXIST);
    HiddenPart::RemoveStale(folder);
    Reached(Step::Create, path);
    m_fd = CreateUnnamed(folder, m_hiddenPath);
    if (m_fd < 0)
        Fail(CannotCreate, path, errno);
    // error stays 0 unless a write to the disk fails, which tells a disk failure (NotComplete with
    // its errno) from write returning false on its own (the source cannot be read).
    int error = 0;
    const bool written = write([&](const char* data, size_t length) {
        Reached(Step::Write, path);
        if (DurableFile::WriteAll(m_fd, data, length)) {
            // Counts only bytes written whole: chunks of 4096 and 100 bytes give a size of 4196.
            m_size += static_cast<qint64>(length);
            return true;
        }
        error = errno;
        return false;
    });
    if (!written || error != 0) {
        // Closed before throwing because a constructor that throws runs no destructor; this also
        // unlinks any hidden name.
        Close();
        if (error != 0)
            Fail(NotComplete, path, error);
        throw MailStoreError(QStringLiteral("The file %1 could not be written completely: the "
                                            "attachment cannot be read")
                                 .arg(path));
    }
    // Only a hint: the disk starts on the bytes now, and Land waits for them.
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// std::exchange leaves other at -1, so other's destructor finds nothing to close and the file is
// closed once.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)),
      m_hiddenPath(std::move(other.m_hiddenPath)), m_size(other.m_size),
      m_landed(std::move(other.m_landed)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is dropped, with its hidden name, before other's is taken over.
        Close();
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_hiddenPath = std::move(other.m_hiddenPath);
        m_size = other.m_size;
        m_landed = std::move(other.m_landed);
    }
    return *this;
}

StagedFile::~StagedFile() {
    Close();
}

void StagedFile::Land() {
    int error = 0;
    // The bytes must be durable before the name exists, or a crash could leave the name on an
    // incomplete file.
    Reached(Step::Sync, m_path);
    if (::fsync(m_fd) != 0)
        error = errno;
    if (error == 0) {
        Reached(Step::Link, m_path);
        if (!LinkNamed(m_fd, m_hiddenPath, m_path))
            error = errno;
    }
    // Closed on success and on failure alike; after a link the hidden name is unlinked, leaving
    // the file under path alone.
    Close();
    if (error != 0)
        Fail(error == EEXIST ? CannotCreate : NotComplete, m_path, error);
    // Runs only after a successful link, in the calling thread.
    if (m_landed)
        m_landed();
}

void StagedFile::Close() {
    // -1 marks a file already closed or moved from, so repeated calls do nothing.
    if (m_fd < 0)
        return;
    ::close(std::exchange(m_fd, -1));
    if (!m_hiddenPath.isEmpty()) {
        Reached(Step::Unlink, m_hiddenPath);
        ::unlink(QFile::encodeName(m_hiddenPath).constData());
        m_hiddenPath.clear();
    }
}
