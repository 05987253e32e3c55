#include "MaildirNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>
#include <atomic>

namespace MaildirNames {

QString UniqueName() {
    static std::atomic<int> delivered{0};
    // "/" and ":" would break the path or the info part.
    QString host = QSysInfo::machineHostName();
    host.replace('/', QStringLiteral("\\057")).replace(':', QStringLiteral("\\072"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return QStringLiteral("%1.M%2P%3Q%4.%5")
        .arg(now / 1000)
        .arg((now % 1000) * 1000)
        .arg(QCoreApplication::applicationPid())
        .arg(++delivered)
        .arg(host);
}

QString Flags(const QString& fileName) {
    const qsizetype info = fileName.lastIndexOf(QStringLiteral(":2,"));
    return info < 0 ? QString() : fileName.mid(info + 3);
}

} // namespace MaildirNames
