#include "HiddenPart.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name of another writer's that RemoveStale took away between our open and
// our lock is given up for a new one, a few times at most.
constexpr int Attempts = 10;

bool SameFile(int fd, const QString& path) {
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

namespace HiddenPart {

int Create(const QString& folder, QString& path) {
    for (int attempt = 1;; ++attempt) {
        path =
            folder + QStringLiteral("/.quillmere-%1.part")
                         .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return -1;
        // Where the file system has no locks, nobody can take the file for
        // stale either.
        if (::flock(fd, LOCK_EX) != 0 || SameFile(fd, path) || attempt == Attempts)
            return fd;
        ::close(fd);
    }
}

void RemoveStale(const QString& folder) {
    static QMutex mutex;
    static QSet<QString> looked;
    {
        const QMutexLocker lock(&mutex);
        if (looked.contains(folder))
            return;
        looked.insert(folder);
    }
    static const QRegularExpression ours(QStringLiteral("^\\.quillmere-[0-9a-f]{16}\\.part$"));
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral(".quillmere-*.part")}, QDir::Files | QDir::Hidden)) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info;
        // Only a leftover: a failure to remove it changes no message.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

} // namespace HiddenPart
