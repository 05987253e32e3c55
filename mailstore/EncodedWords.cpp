#include "EncodedWords.h"

#include <QByteArrayView>
#include <QList>
#include <algorithm>

namespace {

struct EncodedWord {
    qsizetype start;
    qsizetype end;
    QByteArray charset;
    QByteArray payload;
};

// The ASCII white space that ends an encoded word's charset or text.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The end of the run of bytes from `at` that an encoded word's charset or
// text may hold: neither "?" nor a blank.
qsizetype WordTextEnd(const QByteArray& rawValue, qsizetype at) {
    while (at < rawValue.size() && rawValue[at] != '?' && !IsBlank(rawValue[at]))
        ++at;
    return at;
}

// Every "=?charset?B?text?=" of the raw value, left to right; a header is
// scanned per message and part, so this is plain code rather than a pattern.
QList<EncodedWord> Base64Words(const QByteArray& rawValue) {
    QList<EncodedWord> words;
    for (qsizetype at = rawValue.indexOf("=?"); at >= 0; at = rawValue.indexOf("=?", at + 1)) {
        const qsizetype charsetEnd = WordTextEnd(rawValue, at + 2);
        const QByteArrayView marker =
            QByteArrayView(rawValue)
                .sliced(charsetEnd)
                .first(std::min<qsizetype>(3, rawValue.size() - charsetEnd));
        if (charsetEnd == at + 2 || marker.compare("?B?", Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype textEnd = WordTextEnd(rawValue, charsetEnd + 3);
        if (!QByteArrayView(rawValue).sliced(textEnd).startsWith("?="))
            continue;
        words.append({at, textEnd + 2, rawValue.mid(at + 2, charsetEnd - at - 2),
                      rawValue.mid(charsetEnd + 3, textEnd - charsetEnd - 3)});
        at = textEnd + 1;
    }
    return words;
}

bool OnlyWhitespaceBetween(const QByteArray& rawValue, const EncodedWord& left,
                           const EncodedWord& right) {
    for (qsizetype at = left.end; at < right.start; ++at) {
        if (!QChar::isSpace(static_cast<uchar>(rawValue[at])))
            return false;
    }
    return true;
}

QByteArray OneWord(const QList<EncodedWord>& run) {
    QByteArray bytes;
    for (const auto& word : run)
        bytes += QByteArray::fromBase64(word.payload);
    return "=?" + run.first().charset + "?B?" + bytes.toBase64() + "?=";
}

// Only a padded word followed by another word of the run triggers the fault.
bool HitsTheFault(const QList<EncodedWord>& run) {
    for (qsizetype i = 0; i + 1 < run.size(); ++i) {
        if (run[i].payload.endsWith('='))
            return true;
    }
    return false;
}

} // namespace

QByteArray NormaliseEncodedWords(const QByteArray& rawValue) {
    const QList<EncodedWord> words = Base64Words(rawValue);
    QByteArray result;
    qsizetype copied = 0;
    for (qsizetype first = 0; first < words.size();) {
        qsizetype last = first;
        while (last + 1 < words.size() &&
               words[last + 1].charset.compare(words[first].charset, Qt::CaseInsensitive) == 0 &&
               OnlyWhitespaceBetween(rawValue, words[last], words[last + 1]))
            ++last;
        const QList<EncodedWord> run = words.mid(first, last - first + 1);
        if (HitsTheFault(run)) {
            result += rawValue.mid(copied, run.first().start - copied) + OneWord(run);
            copied = run.last().end;
        }
        first = last + 1;
    }
    return result + rawValue.mid(copied);
}
