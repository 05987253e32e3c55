/*
 * Reads a message file by offset with pread, so the descriptor's position never moves, and finds
 * line starts by scanning forward in 64 KiB chunks.
 */
#include "MessageBytes.h"

#include "MailStoreError.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 LineChunk = 64 * 1024;

} // namespace

qint64 MessageBytes::Size() const {
    struct stat info;
    // A failed fstat reports a size of 0.
    return ::fstat(m_fd, &info) == 0 ? info.st_size : 0;
}

QByteArray MessageBytes::Read(qint64 at, qint64 length) const {
    if (length <= 0 || at < 0)
        return {};
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t read = ::pread(m_fd, bytes.data() + done, length - done, at + done);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw MailStoreError(QStringLiteral("The message cannot be read: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        // Zero means end of file, so the result is cut to what was read.
        if (read == 0)
            break;
        done += read;
    }
    bytes.truncate(done);
    return bytes;
}

qint64 MessageBytes::NextLineStart(qint64 at) const {
    for (;; at += LineChunk) {
        const QByteArray chunk = Read(at, LineChunk);
        const qsizetype lineBreak = chunk.indexOf('\n');
        if (lineBreak >= 0)
            return at + lineBreak + 1;
        // A short chunk means the file ended before any line break: a 10-byte tail with no "\n"
        // gives -1.
        if (chunk.size() < LineChunk)
            return -1;
    }
}
