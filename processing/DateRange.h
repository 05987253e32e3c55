#pragma once

#include <QDate>
#include <QDateTime>

// Whether a message received at that time lies within the range, both bounds
// included. Compared as calendar dates in local time; a time or bound that is
// no date keeps the message out.
inline bool InsideDateRange(const QDateTime& received, QDate start, QDate thru) {
    const QDate day = received.toLocalTime().date();
    return day.isValid() && start.isValid() && thru.isValid() && day >= start && day <= thru;
}
