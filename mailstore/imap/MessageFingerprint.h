#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

// What identifies a message's bytes as a server hands them back: its size
// and SHA-256 with every line ending CRLF, as IMAP servers send messages
// whatever they were given. Fed in pieces of any size.
class MessageFingerprint {
public:
    MessageFingerprint();

    void Add(QByteArrayView bytes);

    qint64 Size() const { return m_size; }
    QByteArray Digest() const { return m_hash.result(); }

private:
    QCryptographicHash m_hash;
    qint64 m_size = 0;
    bool m_afterCr = false;
};
