#pragma once

#include <QLocale>
#include <QString>

// Dates shown to the user: the locale's short form, always with all four
// digits of the year, so that no shown date is ambiguous about its century.
inline QString ShortDateFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}
