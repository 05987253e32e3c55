#include "MaildirJournal.h"

#include "MaildirNames.h"
#include "mailstore/DurableFile.h"
#include "mailstore/MailStoreError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString TmpSuffix = QStringLiteral(".quillmere");
// Of the hash of the replaced message's base name, as the replacement's name
// carries it: any base name fits in a file name this way.
constexpr int HashLength = 32;

QString BaseHash(const QString& fileName) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(MaildirNames::Base(fileName)),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(HashLength));
}

// The hash a replacement's name carries; empty for any other file.
QString ReplacedHash(const QString& tmpName) {
    const QString hash = tmpName.chopped(TmpSuffix.size()).section('.', -1);
    return hash.size() == HashLength ? hash : QString();
}

bool LinkedElsewhere(const QString& path) {
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_nlink > 1;
}

} // namespace

namespace MaildirJournal {

QString TmpName(const QString& uniqueName) {
    return uniqueName + TmpSuffix;
}

QString ReplacementName(const QString& oldPath) {
    const QString oldName = oldPath.section('/', -1);
    return TmpName(MaildirNames::UniqueName(oldName) + '.' + BaseHash(oldName));
}

void Recover(const QString& folder) {
    const QDir tmp(folder + QStringLiteral("/tmp"));
    const QStringList own =
        tmp.entryList({QLatin1Char('*') + TmpSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    QSet<QString> replaced;
    for (const QString& name : own) {
        const QString hash = ReplacedHash(name);
        if (!hash.isEmpty() && LinkedElsewhere(tmp.filePath(name)))
            replaced.insert(hash);
    }
    if (!replaced.isEmpty()) {
        try {
            for (const QString& sub : {QStringLiteral("cur"), QStringLiteral("new")}) {
                const QDir dir(folder + '/' + sub);
                for (const QString& candidate : dir.entryList(QDir::Files | QDir::System)) {
                    if (replaced.contains(BaseHash(candidate)))
                        ::unlink(QFile::encodeName(dir.filePath(candidate)).constData());
                }
                DurableFile::SyncDirectory(dir.path());
            }
        } catch (const MailStoreError&) {
            // The records stay until the old files' removal is on disk; the
            // next listing tries again.
            return;
        }
    }
    for (const QString& name : own)
        ::unlink(QFile::encodeName(tmp.filePath(name)).constData());
}

} // namespace MaildirJournal
