#pragma once

#include "mailstore/MailFolder.h"
#include "mailstore/MailStoreError.h"

#include <QString>
#include <memory>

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
