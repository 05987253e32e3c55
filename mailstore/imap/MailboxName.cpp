/*
 * Decodes modified UTF-7 (RFC 3501) mailbox names into text.
 */
#include "MailboxName.h"

QString DecodeMailboxName(const QByteArray& name) {
    QString text;
    for (qsizetype at = 0; at < name.size(); ++at) {
        // An '&' with no closing '-' later in the name is not a shift and is kept as a plain
        // character.
        const qsizetype end = name.at(at) == '&' ? name.indexOf('-', at + 1) : -1;
        if (end < 0) {
            text += QLatin1Char(name.at(at));
            continue;
        }
        const QByteArray shifted = name.mid(at + 1, end - at - 1);
        if (shifted.isEmpty()) {
            text += QLatin1Char('&');
        } else {
            QByteArray base64 = shifted;
            base64.replace(',', '/');
            const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
                base64, QByteArray::AbortOnBase64DecodingErrors | QByteArray::OmitTrailingEquals);
            // The decoded bytes must form whole UTF-16 code units. Otherwise the whole "&...-" run
            // is kept as raw text.
            if (!decoded || decoded.decoded.size() % 2 != 0) {
                text += QString::fromLatin1(name.mid(at, end - at + 1));
            } else {
                // Big-endian pairs become QChars. A surrogate pair arrives as two units and so
                // still forms its character.
                for (qsizetype i = 0; i < decoded.decoded.size(); i += 2)
                    text += QChar(
                        static_cast<char16_t>((static_cast<uchar>(decoded.decoded.at(i)) << 8) |
                                              static_cast<uchar>(decoded.decoded.at(i + 1))));
            }
        }
        // Jumping to the '-' lets the loop's ++at resume just after the shift.
        at = end;
    }
    return text;
}
