#pragma once

#include <QString>

// The counts of a run over a folder and the status line that shows them.
// Counts are plain decimal digits, never grouped.
struct RunCounts {
    int found = 0;
    int checked = 0;
    int processed = 0;

    QString FoundText() const {
        return QString::number(found) + QStringLiteral(" Messages Found.");
    }
    QString Text() const {
        return QString::number(found) + QStringLiteral(" Messages Found ... ") +
               QString::number(checked) + QStringLiteral(" Checked ... ") +
               QString::number(processed) + QStringLiteral(" Processed.");
    }
};
