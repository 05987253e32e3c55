/*
 * Hashes message bytes as if every bare LF were CRLF, counting the size the same way, so pieces
 * split anywhere give the same result.
 */
#include "MessageFingerprint.h"

MessageFingerprint::MessageFingerprint() : m_hash(QCryptographicHash::Sha256) {}

void MessageFingerprint::Add(QByteArrayView bytes) {
    qsizetype start = 0;
    for (qsizetype at = bytes.indexOf('\n'); at >= 0; at = bytes.indexOf('\n', at + 1)) {
        // At the very start of a piece, the previous piece's last byte decides whether this LF
        // already follows a CR.
        const bool afterCr = at > 0 ? bytes[at - 1] == '\r' : m_afterCr;
        if (afterCr)
            continue;
        m_hash.addData(bytes.sliced(start, at - start));
        m_hash.addData(QByteArrayView("\r", 1));
        m_size += at - start + 1;
        // Start stays on the LF itself, so the LF goes out with the next slice, just after the CR
        // added here.
        start = at;
    }
    m_hash.addData(bytes.sliced(start));
    m_size += bytes.size() - start;
    if (!bytes.isEmpty())
        m_afterCr = bytes.back() == '\r';
}
