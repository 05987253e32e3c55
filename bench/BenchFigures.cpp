/*
 * Helpers for the bench report: the median of a sorted copy of the values, and the line of
 * /proc/loadavg printed and flushed to stdout.
 */
#include "BenchFigures.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintLoad() {
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readLine().constData());
    std::fflush(stdout);
}
