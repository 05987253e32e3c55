/*
 * Performs a dry run of a save-all or delete-all pass. It walks the folder's messages, applies the
 * same selection and TakesMessage test, and hands the caller a PlannedStep for each admitted
 * attachment instead of saving or deleting it. Save paths are chosen as a real run would choose
 * them, with the paths planned so far counted as taken. The counts of messages found, checked,
 * processed and changed come back for the summary.
 */
#include "PlanAllAttachments.h"

#include "SaveTarget.h"
#include "SavedFilePath.h"
#include "Selection.h"
#include "TakesMessage.h"
#include "mailstore/MailFolder.h"
#include "mailstore/MailStoreError.h"

#include <QSet>

namespace {

// What the plan carries from message to message.
struct Plan {
    BatchRunWindow& window;
    QString folderPath;
    Selection selection;
    RunCounts counts;
    QSet<QString> planned;
    CopyNumbers copies;
    // Held by reference, so the plan must not outlive the caller's function.
    const std::function<void(const PlannedStep&)>& step;
};

// Whether the run would take the message, after handing over its steps;
// one it would change is counted so.
bool PlanMessage(Plan& plan, SafeMailItem& item, int index) {
    if (!plan.selection.Admits(item))
        return false;
    const MessageReport message = ReportOf(item, plan.folderPath);
    try {
        // Given the plan's counts like a real run. A store error here becomes a single step that
        // carries only the reason.
        if (!TakesMessage(item, plan.counts))
            return false;
    } catch (const MailStoreError& error) {
        plan.step(PlannedStep{index, message, {}, error.description()});
        return false;
    }
    const int count = item.AttachmentCount();
    // Paths planned earlier in this pass count as taken, so two attachments of the same name never
    // plan the same file.
    const PathTaken waiting = [&plan](const QString& path) { return plan.planned.contains(path); };
    bool changes = false;
    for (int number = 1; number <= count; ++number) {
        const auto attachment = item.AttachmentAt(number);
        if (!plan.selection.Admits(*attachment))
            continue;
        PlannedStep planStep{index, message, ReportOf(*attachment), {}};
        const RunOptions options = plan.window.Options();
        if (options.method == RunMethod::SaveAll) {
            planStep.attachment.savedPath =
                ChooseSaveTarget(options.saveFolder, plan.folderPath, message.subject, *attachment,
                                 waiting, &plan.copies)
                    .path;
            plan.planned.insert(planStep.attachment.savedPath);
        }
        plan.step(planStep);
        changes = true;
    }
    // A message counts once as changed, however many attachments it gives: three planned
    // attachments raise changed by 1.
    plan.counts.changed += changes ? 1 : 0;
    return true;
}

} // namespace

RunCounts PlanAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder,
                             const std::function<void(const PlannedStep&)>& step) {
    return PlanAllAttachments(window, folder, window.Options().folder, step);
}

RunCounts PlanAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder,
                             const QString& folderPath,
                             const std::function<void(const PlannedStep&)>& step) {
    Plan plan{window, folderPath, Selection([&window] { return window.Options(); }), {}, {},
              {},     step};
    RunCounts& counts = plan.counts;
    std::shared_ptr<ItemCollection> items;
    try {
        items = folder->ItemsAsTheyStand();
        counts.found = items->Count();
    } catch (const MailStoreError&) {
        // A folder whose messages cannot be listed returns zero counts and hands over no step.
        return counts;
    }
    for (int index = 1; index <= counts.found; ++index) {
        try {
            const auto item = items->Item(index);
            if (PlanMessage(plan, *item, index))
                ++counts.processed;
        } catch (const MailStoreError& error) {
            // The run would count a message it cannot read as checked, leave
            // it and tell it.
            step(PlannedStep{index, {}, {}, error.description()});
        }
        // Every index counts as checked, whether it was read or not.
        ++counts.checked;
    }
    return counts;
}
