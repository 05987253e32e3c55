/*
 * Writes one test message of a short body and `parts` small base64 attachments, each with its own
 * name and content. PartContent makes each part's bytes from its number alone, and Base64Lines
 * encodes them as MIME body lines. The text is built in memory and written out whenever it passes
 * 1 MiB, so memory stays small even at 100,000 parts.
 */
#include "PartsMessage.h"

#include <QByteArray>
#include <QFile>

namespace {

QByteArray PartContent(int number) {
    QByteArray content(PartBytes, Qt::Uninitialized);
    // The part number seeds the state, so a rerun writes the same bytes for the same part, and
    // each part's content starts from its own seed.
    quint32 state = static_cast<quint32>(number) * 2654435761u + 1;
    for (char& byte : content) {
        state = state * 1103515245u + 12345u;
        // The top byte of the state is taken as the output byte.
        byte = static_cast<char>(state >> 24);
    }
    return content;
}

QByteArray Base64Lines(const QByteArray& content) {
    const QByteArray encoded = content.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + '\n';
    return lines;
}

} // namespace

qint64 WritePartsMessage(const QString& path, int parts) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QByteArray text = "From: Ann Example <ann@example.org>\nTo: bob@example.org\n"
                      "Subject: " +
                      QByteArray::number(parts) +
                      " parts\nDate: Mon, 02 Mar 2026 10:00:00 +0000\n"
                      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"=-parts\"\n\n"
                      "--=-parts\nContent-Type: text/plain; charset=utf-8\n\nThe body.\n";
    for (int number = 1; number <= parts; ++number) {
        // Padded to six digits, so part 42 is named part-000042.bin and the names sort in part
        // order.
        const QByteArray name =
            "part-" + QByteArray::number(number).rightJustified(6, '0') + ".bin";
        text += "--=-parts\nContent-Type: application/octet-stream; name=\"" + name +
                "\"\nContent-Disposition: attachment; filename=\"" + name +
                "\"\nContent-Transfer-Encoding: base64\n\n" + Base64Lines(PartContent(number));
        // Once the text passes 1 MiB it goes to the file and the buffer starts empty again, so the
        // buffer never holds much more than 1 MiB plus one part.
        if (text.size() > (1 << 20)) {
            if (file.write(text) != text.size())
                return -1;
            text.clear();
        }
    }
    text += "--=-parts--\n";
    if (file.write(text) != text.size() || !file.flush())
        return -1;
    return file.size();
}
