#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// An age counted back from a day in whole days, calendar months or years,
// as "90d", "6m" or "2y".
struct Age {
    int count = 0;
    char unit = 'd';

    // The same day count units before today; a month or year that lacks
    // that day gives its last day.
    QDate Before(QDate today) const;
    QString Text() const;
};

// Which attachments of which messages a run takes, beyond its date range.
// An empty filter takes everything.
struct AttachmentFilters {
    // Decoded bytes at least; 0 takes every size.
    qint64 largerThan = 0;
    // Globs against the declared MIME type ("image/*") or, with a leading
    // dot, file name extensions (".zip"); case does not count. An attachment
    // is taken when any of types matches (or types is empty) and none of
    // keepTypes does.
    QStringList types;
    QStringList keepTypes;
    // A glob on the attachment's file name.
    QString name;
    // A glob on the From address when it holds * ? or [, else a part of it.
    QString sender;
    // Received on or before the day this age before the run's start, and on
    // or after the day newerThan before it.
    std::optional<Age> olderThan;
    std::optional<Age> newerThan;

    bool IsEmpty() const;
    // One line for the main window, naming every filter that is on:
    // "Only attachments of 1 MB or more, types application/pdf"; empty when
    // none is.
    QString Description() const;
};

// "500k", "1M", "2G" or plain bytes, in powers of 1024; none when malformed.
std::optional<qint64> SizeFromText(const QString& text);
// "90d", "6m", "2y"; none when malformed.
std::optional<Age> AgeFromText(const QString& text);
// Entries of a comma-separated list, blanks around them dropped.
QStringList ListFromText(const QString& text);
