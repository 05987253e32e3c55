#include "MaildirJournal.h"

#include "MaildirNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <unistd.h>

namespace {

const QString TmpSuffix = QStringLiteral(".quillmere");
// The mark is "X" and this many hex digits of the hash of the replaced
// file's base name: any base name fits in a file name this way.
constexpr qsizetype HashLength = 32;
constexpr char MarkLetter = 'X';

QByteArrayView BaseOf(QByteArrayView entry) {
    const QByteArrayView name = entry.sliced(entry.lastIndexOf('/') + 1);
    const qsizetype info = name.indexOf(':');
    return info < 0 ? name : name.first(info);
}

QByteArray BaseHash(QByteArrayView base) {
    return QCryptographicHash::hash(base, QCryptographicHash::Sha256).toHex().left(HashLength);
}

bool IsHex(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The mark at the end of the unique part (the second dot-separated field of
// the base name); empty when there is none.
QByteArrayView MarkOf(QByteArrayView base) {
    const qsizetype first = base.indexOf('.');
    const qsizetype second = first < 0 ? -1 : base.indexOf('.', first + 1);
    if (second < 0 || second - first - 1 < HashLength + 1)
        return {};
    const qsizetype at = second - HashLength;
    if (base[at - 1] != MarkLetter || !IsHex(base.sliced(at, HashLength)))
        return {};
    return base.sliced(at, HashLength);
}

} // namespace

namespace MaildirJournal {

QString TmpName(const QString& uniqueName) {
    return uniqueName + TmpSuffix;
}

QString ReplacementName(const QString& oldName) {
    const QByteArray hash = BaseHash(BaseOf(QFile::encodeName(oldName)));
    return MaildirNames::UniqueName(oldName, QLatin1Char(MarkLetter) + QString::fromLatin1(hash));
}

QList<QByteArray> Superseded(const QList<QByteArrayView>& files) {
    // Views into the names: a folder that a run went through holds a mark in
    // most of its names, and a copy of each would cost more than the names.
    QSet<QByteArrayView> replaced;
    for (const QByteArrayView file : files) {
        const QByteArrayView mark = MarkOf(BaseOf(file));
        if (!mark.isEmpty())
            replaced.insert(mark);
    }
    QList<QByteArray> superseded;
    if (replaced.isEmpty())
        return superseded;
    for (const QByteArrayView file : files) {
        if (replaced.contains(BaseHash(BaseOf(file))))
            superseded << file.toByteArray();
    }
    return superseded;
}

void Recover(const QString& folder, const QList<QByteArray>& superseded) {
    // A removal lost again is found again by the next listing.
    for (const QByteArray& file : superseded)
        ::unlink(QFile::encodeName(folder + '/').append(file).constData());
    const QDir tmp(folder + QStringLiteral("/tmp"));
    for (const QString& name :
         tmp.entryList({QLatin1Char('*') + TmpSuffix}, QDir::Files | QDir::Hidden | QDir::System))
        ::unlink(QFile::encodeName(tmp.filePath(name)).constData());
}

} // namespace MaildirJournal
