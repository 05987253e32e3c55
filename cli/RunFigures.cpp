/*
 * Formats sizes, durations and transfer rates for command-line output.
 */
#include "RunFigures.h"

QString Megabytes(qint64 bytes) {
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// 3909400 ms gives 3909 s and so "1:05:09"; under an hour, 65432 ms gives "1:05.4", with unpadded
// minutes and tenths of a second.
QString Duration(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600)
        return minutesAndSeconds + QStringLiteral(".%1").arg(milliseconds % 1000 / 100);
    return QStringLiteral("%1:").arg(seconds / 3600) +
           QStringLiteral("%1:%2")
               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A zero duration gives 0 instead of dividing by zero.
qint64 RatePerSecond(qint64 bytes, qint64 milliseconds) {
    return milliseconds > 0 ? bytes * 1000 / milliseconds : 0;
}
