/*
 * Durable copies for the floor measurement. Files are copied with plain read and write through one
 * 1 MiB buffer, and each copy is fsynced; then each Maildir subdirectory and the target root are
 * fsynced so the new names reach disk as well. FileDescriptor closes its descriptor when it leaves
 * scope, so every early return closes what was opened. WriteFilesDurably writes numbered files of
 * 'x' bytes with the same per-file and per-folder flushes.
 */
#include "FloorCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Loops because write may take fewer bytes than asked; a zero or negative return counts as
// failure.
bool WriteAll(int fd, const char* bytes, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(size));
        if (written <= 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool CopyFileDurably(const QString& from, const QString& to, std::vector<char>& buffer) {
    const FileDescriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    const FileDescriptor out(
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (in.get() < 0 || out.get() < 0)
        return false;
    for (;;) {
        const ssize_t read = ::read(in.get(), buffer.data(), buffer.size());
        if (read < 0)
            return false;
        if (read == 0)
            break;
        if (!WriteAll(out.get(), buffer.data(), read))
            return false;
    }
    // A file counts as copied only once fsync succeeds.
    return ::fsync(out.get()) == 0;
}

bool SyncDirectory(const QString& path) {
    const FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

} // namespace

bool CopyFolderDurably(const QString& from, const QString& to) {
    std::vector<char> buffer(1 << 20);
    // Only cur, new and tmp are copied; anything else under from is left out.
    for (const char* sub : {"cur", "new", "tmp"}) {
        const QString target = to + '/' + QLatin1String(sub);
        if (!QDir().mkpath(target))
            return false;
        QDirIterator files(from + '/' + QLatin1String(sub), QDir::Files);
        while (files.hasNext()) {
            const QString name = files.nextFileInfo().fileName();
            if (!CopyFileDurably(files.filePath(), target + '/' + name, buffer))
                return false;
        }
        // Syncing the directory makes the new file names themselves durable.
        if (!SyncDirectory(target))
            return false;
    }
    // The root last, where the subdirectories were created.
    return SyncDirectory(to);
}

bool WriteFilesDurably(const QString& folder, int files, qint64 bytesEach) {
    if (!QDir().mkpath(folder))
        return false;
    const std::vector<char> content(static_cast<size_t>(bytesEach), 'x');
    for (int file = 1; file <= files; ++file) {
        // Files are named 1.bin up to files.bin.
        const QString path = folder + QStringLiteral("/%1.bin").arg(file);
        const FileDescriptor out(::open(QFile::encodeName(path).constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0 || !WriteAll(out.get(), content.data(), bytesEach) ||
            ::fsync(out.get()) != 0)
            return false;
    }
    return SyncDirectory(folder);
}
