/*
 * Builds a changed message file from the original and a list of byte-range replacements. Settle
 * sorts the edits and rejects overlaps, and it must run before writing, because the walk in
 * ForEachPiece needs the edits in file order. That walk yields copied stretches and inserted bytes
 * in order. WriteTo writes them to a descriptor, and WrittenTo compares them with what the
 * descriptor's file holds.
 */
#include "MessageEdits.h"

#include "MailStoreError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr qint64 CopyChunk = 1 << 20;

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool MessageEdits::Settle() {
    std::sort(m_edits.begin(), m_edits.end(),
              [](const ByteEdit& a, const ByteEdit& b) { return a.begin < b.begin; });
    for (size_t at = 1; at < m_edits.size(); ++at) {
        // Edits that touch, where one ends where the next begins, are allowed; only a real overlap
        // fails.
        if (m_edits[at - 1].end > m_edits[at].begin)
            return false;
    }
    return true;
}

qint64 MessageEdits::GrowthFrom(qint64 from) const {
    qint64 growth = 0;
    for (const ByteEdit& edit : m_edits) {
        // Example: an edit replacing bytes [10, 30) with 5 bytes adds 5 - 20 = -15.
        if (edit.begin >= from)
            growth += edit.insert.size() - (edit.end - edit.begin);
    }
    return growth;
}

template <typename Sink>
bool MessageEdits::ForEachPiece(const MessageBytes& bytes, Sink&& sink) const {
    auto copy = [&](qint64 from, qint64 to) {
        for (qint64 at = from; at < to;) {
            const QByteArray chunk = bytes.Read(at, std::min(CopyChunk, to - at));
            // An empty read before `to` means the file is shorter than the edits expect.
            if (chunk.isEmpty())
                throw MailStoreError(QStringLiteral("The message ended early."));
            if (!sink(chunk))
                return false;
            at += chunk.size();
        }
        return true;
    };
    qint64 at = 0;
    for (const ByteEdit& edit : m_edits) {
        if (!copy(at, edit.begin) || (!edit.insert.isEmpty() && !sink(edit.insert)))
            return false;
        at = edit.end;
    }
    return copy(at, bytes.Size());
}

void MessageEdits::WriteTo(const MessageBytes& bytes, int fd) const {
    ForEachPiece(bytes, [fd](const QByteArray& piece) {
        for (qsizetype done = 0; done < piece.size();) {
            const ssize_t written = ::write(fd, piece.constData() + done, piece.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                throw MailStoreError(
                    QStringLiteral("The message could not be written: %1").arg(SystemError()));
            done += written;
        }
        return true;
    });
}

bool MessageEdits::WrittenTo(const MessageBytes& bytes, int fd) const {
    const MessageBytes written(fd);
    qint64 at = 0;
    const bool same = ForEachPiece(bytes, [&](const QByteArray& piece) {
        // Comparing piece by piece lets a mismatch stop the walk at once.
        const bool equal = written.Read(at, piece.size()) == piece;
        at += piece.size();
        return equal;
    });
    // The size check catches extra bytes after the last piece, which the walk never reads.
    return same && written.Size() == at;
}
