#include "EncodedWords.h"

#include <QList>
#include <QRegularExpression>

namespace {

struct EncodedWord {
    qsizetype start;
    qsizetype end;
    QByteArray charset;
    QByteArray payload;
};

QList<EncodedWord> Base64Words(const QByteArray& rawValue) {
    static const QRegularExpression word(QStringLiteral("=\\?([^?\\s]+)\\?[bB]\\?([^?\\s]*)\\?="));
    QList<EncodedWord> words;
    const QString text = QString::fromLatin1(rawValue);
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        words.append({match.capturedStart(), match.capturedEnd(), match.captured(1).toLatin1(),
                      match.captured(2).toLatin1()});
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
