#pragma once

#include <QString>
#include <QtGlobal>

// How the command line writes sizes and times: "12.3 MB", "1:05:09".
QString Megabytes(qint64 bytes);
QString Duration(qint64 milliseconds);
qint64 RatePerSecond(qint64 bytes, qint64 milliseconds);
