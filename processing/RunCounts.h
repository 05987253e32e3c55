#pragma once

#include "mailstore/MailFolder.h"
#include "mailstore/MailStoreError.h"

#include <QString>
#include <QStringList>
#include <memory>

// The counts of a run over a folder and the status line that shows them.
// Counts are plain decimal digits, never grouped.
struct RunCounts {
    int found = 0;
    int checked = 0;
    int processed = 0;
    // Messages whose change is on disk: what a summary calls changed.
    int changed = 0;
    // Messages left alone on purpose, whatever the run was asked.
    int markedDeleted = 0;
    int sealed = 0;

    // Sums the counts of another folder's run into these.
    void Add(const RunCounts& other) {
        found += other.found;
        checked += other.checked;
        processed += other.processed;
        changed += other.changed;
        markedDeleted += other.markedDeleted;
        sealed += other.sealed;
    }

    QString FoundText() const {
        return QString::number(found) + QStringLiteral(" Messages Found.");
    }
    QString Text() const {
        return QString::number(found) + QStringLiteral(" Messages Found ... ") +
               QString::number(checked) + QStringLiteral(" Checked ... ") +
               QString::number(processed) + QStringLiteral(" Processed.");
    }
    // A line for each kind of message left alone on purpose; none when
    // there was none. They are no failures.
    QStringList LeftAloneLines() const {
        QStringList lines;
        if (sealed > 0)
            lines << (sealed == 1 ? QStringLiteral("1 signed or encrypted message left as it was")
                                  : QString::number(sealed) +
                                        QStringLiteral(" signed or encrypted messages left as they "
                                                       "were"));
        if (markedDeleted > 0)
            lines << (markedDeleted == 1
                          ? QStringLiteral("1 message marked deleted was skipped")
                          : QString::number(markedDeleted) +
                                QStringLiteral(" messages marked deleted were skipped"));
        return lines;
    }
};

// The folder's messages as a run walks them, numbered once, with their number
// in counts.found; nothing when the folder cannot be listed or is empty.
inline std::shared_ptr<ItemCollection> MessagesToWalk(const std::shared_ptr<MailFolder>& folder,
                                                      RunCounts& counts) {
    try {
        std::shared_ptr<ItemCollection> items = folder->Items();
        counts.found = items->Count();
        return counts.found > 0 ? items : nullptr;
    } catch (const MailStoreError&) {
        return nullptr;
    }
}
