#pragma once

#include <QByteArray>
#include <QtGlobal>

// The bytes of an open message file, read by offset, so that looking at them
// never moves the position GMime's own streams read from.
class MessageBytes {
public:
    // fd stays owned by the caller and open while this is used.
    explicit MessageBytes(int fd) : m_fd(fd) {}

    int Fd() const { return m_fd; }
    qint64 Size() const;
    // Up to length bytes from at; fewer at the end of the file. Throws
    // MailStoreError on a read error.
    QByteArray Read(qint64 at, qint64 length) const;
    // The offset just after the next line break at or after at; -1 when the
    // file ends first.
    qint64 NextLineStart(qint64 at) const;

private:
    int m_fd;
};
