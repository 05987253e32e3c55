#include "MaildirJournal.h"

#include "MaildirNames.h"
#include "mailstore/DurableFile.h"
#include "mailstore/MailStoreError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString RecordSuffix = QStringLiteral(".quillmere-journal");
const QString TmpSuffix = QStringLiteral(".quillmere");

// Names may hold any byte but "/" and NUL.
constexpr char Separator = '\0';

QString Relative(const QString& folder, const QString& path) {
    return QDir(folder).relativeFilePath(path);
}

} // namespace

namespace MaildirJournal {

QString TmpName(const QString& uniqueName) {
    return uniqueName + TmpSuffix;
}

QString Record(const QString& folder, const QString& oldPath, const QString& newPath) {
    const QString record =
        folder + QStringLiteral("/tmp/") + MaildirNames::UniqueName(QString()) + RecordSuffix;
    const QByteArray text = QFile::encodeName(Relative(folder, oldPath)) + Separator +
                            QFile::encodeName(Relative(folder, newPath)) + Separator;
    const int fd = ::open(QFile::encodeName(record).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool stored =
        fd >= 0 && DurableFile::WriteAll(fd, text.constData(), text.size()) && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0 && ::close(fd) != 0)
        stored = false;
    if (!stored) {
        ::unlink(QFile::encodeName(record).constData());
        throw MailStoreError(QStringLiteral("The replacement of %1 cannot be recorded: %2")
                                 .arg(oldPath, QString::fromLocal8Bit(std::strerror(error))));
    }
    DurableFile::SyncDirectory(folder + QStringLiteral("/tmp"));
    return record;
}

void Finish(const QString& record) {
    DurableFile::Remove(record);
}

void Recover(const QString& folder) {
    const QDir tmp(folder + QStringLiteral("/tmp"));
    const QStringList own =
        tmp.entryList({QLatin1Char('*') + RecordSuffix, QLatin1Char('*') + TmpSuffix},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : own) {
        if (!name.endsWith(RecordSuffix))
            continue;
        QFile record(tmp.filePath(name));
        if (!record.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> names = record.readAll().split(Separator);
        record.close();
        if (names.size() >= 2 && !names[1].isEmpty() &&
            QFile::exists(folder + '/' + QFile::decodeName(names[1]))) {
            const QString oldName = QFile::decodeName(names[0]).section('/', -1);
            const QString base = MaildirNames::Base(oldName);
            for (const QString& sub : {QStringLiteral("cur"), QStringLiteral("new")}) {
                const QDir dir(folder + '/' + sub);
                for (const QString& candidate : dir.entryList(QDir::Files | QDir::System)) {
                    if (MaildirNames::Base(candidate) == base)
                        ::unlink(QFile::encodeName(dir.filePath(candidate)).constData());
                }
            }
        }
        ::unlink(QFile::encodeName(record.fileName()).constData());
    }
    for (const QString& name : own) {
        if (name.endsWith(TmpSuffix))
            ::unlink(QFile::encodeName(tmp.filePath(name)).constData());
    }
}

} // namespace MaildirJournal
