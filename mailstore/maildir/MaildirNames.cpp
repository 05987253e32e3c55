/*
 * Builds Maildir unique names and splits existing names into base and flags.
 */
#include "MaildirNames.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSysInfo>
#include <atomic>
#include <ctime>

namespace MaildirNames {

QString UniqueName(const QString& previousName, const QString& mark) {
    static std::atomic<int> written{0};
    // "/" and ":" would break the path or the info part.
    QString host = QSysInfo::machineHostName();
    // Each is replaced by its octal escape, \057 and \072.
    host.replace('/', QStringLiteral("\\057")).replace(':', QStringLiteral("\\072"));
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    bool isTime = false;
    // For "1234.M5P6.h:2,S" this keeps 1234; an empty or non-numeric previous name takes the
    // current second instead.
    const qint64 delivered = previousName.section('.', 0, 0).toLongLong(&isTime);
    // The per-process counter and 64 random bits, written as 16 zero-padded hex digits, separate
    // two names made in the same microsecond.
    return QStringLiteral("%1.M%2P%3Q%4R%5%6.%7")
        .arg(isTime ? delivered : qint64(now.tv_sec))
        .arg(now.tv_nsec / 1000)
        .arg(QCoreApplication::applicationPid())
        .arg(++written)
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(mark, host);
}

QString Flags(const QString& fileName) {
    const qsizetype info = fileName.lastIndexOf(QStringLiteral(":2,"));
    return info < 0 ? QString() : fileName.mid(info + 3);
}

QString Base(const QString& fileName) {
    return fileName.section(':', 0, 0);
}

} // namespace MaildirNames
