#include "PlanAllAttachments.h"

#include "DateRange.h"
#include "SaveTarget.h"
#include "SavedFilePath.h"
#include "TakesMessage.h"
#include "mailstore/MailFolder.h"
#include "mailstore/MailStoreError.h"

#include <QSet>

namespace {

// Whether the run would change the message, after handing over its steps.
bool PlanMessage(BatchRunWindow& window, SafeMailItem& item, int index, RunCounts& counts,
                 QSet<QString>& planned, CopyNumbers& copies,
                 const std::function<void(const PlannedStep&)>& step) {
    if (window.DateRangeOn() &&
        !InsideDateRange(item.ReceivedTime(), window.StartDate(), window.ThruDate()))
        return false;
    const QString subject = item.Subject();
    try {
        if (!TakesMessage(item, counts))
            return false;
    } catch (const MailStoreError& error) {
        step(PlannedStep{index, subject, {}, 0, {}, error.description()});
        return false;
    }
    const int count = item.AttachmentCount();
    const PathTaken waiting = [&planned](const QString& path) { return planned.contains(path); };
    for (int number = 1; number <= count; ++number) {
        const auto attachment = item.AttachmentAt(number);
        PlannedStep planStep{index, subject, attachment->FileName(), attachment->Size(), {}, {}};
        if (window.ProcessingMode() == 1) {
            planStep.savedPath =
                ChooseSaveTarget(window.SaveFolderText(), window.FolderToManageText(), subject,
                                 *attachment, waiting, &copies)
                    .path;
            planned.insert(planStep.savedPath);
        }
        step(planStep);
    }
    return true;
}

} // namespace

RunCounts PlanAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder,
                             const std::function<void(const PlannedStep&)>& step) {
    RunCounts counts;
    std::shared_ptr<ItemCollection> items;
    try {
        items = folder->ItemsAsTheyStand();
        counts.found = items->Count();
    } catch (const MailStoreError&) {
        return counts;
    }
    QSet<QString> planned;
    CopyNumbers copies;
    for (int index = 1; index <= counts.found; ++index) {
        try {
            const auto item = items->Item(index);
            if (PlanMessage(window, *item, index, counts, planned, copies, step))
                ++counts.processed;
        } catch (const MailStoreError& error) {
            // The run would count a message it cannot read as checked, leave
            // it and tell it.
            step(PlannedStep{index, {}, {}, 0, {}, error.description()});
        }
        ++counts.checked;
    }
    return counts;
}
