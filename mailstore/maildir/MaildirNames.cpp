#include "MaildirNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>
#include <atomic>

namespace MaildirNames {

QString UniqueName(const QString& previousName) {
    static std::atomic<int> written{0};
    // "/" and ":" would break the path or the info part.
    QString host = QSysInfo::machineHostName();
    host.replace('/', QStringLiteral("\\057")).replace(':', QStringLiteral("\\072"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool isTime = false;
    const qint64 delivered = previousName.section('.', 0, 0).toLongLong(&isTime);
    return QStringLiteral("%1.M%2P%3Q%4.%5")
        .arg(isTime ? delivered : now / 1000)
        .arg((now % 1000) * 1000)
        .arg(QCoreApplication::applicationPid())
        .arg(++written)
        .arg(host);
}

QString Flags(const QString& fileName) {
    const qsizetype info = fileName.lastIndexOf(QStringLiteral(":2,"));
    return info < 0 ? QString() : fileName.mid(info + 3);
}

} // namespace MaildirNames
