#pragma once

#include "BatchRunWindow.h"
#include "RunCounts.h"
#include "RunReport.h"

#include <functional>
#include <memory>

class MailFolder;

// One thing a save-all or delete-all run would do. The attachment's saved
// path is where a save run would write it; empty for a delete run.
struct PlannedStep {
    int index = 0;
    MessageReport message;
    AttachmentReport attachment;
    // Why the run would leave the whole message as it is; such a step names
    // no attachment.
    QString leftBecause;
};

// Walks the folder as ProcessAllAttachments would, with the same selection,
// the same messages and the same naming rule, and hands over each step it
// would take instead of taking it: nothing is written or changed, not even
// what a crashed run left in the folder, which the run would finish. A name is
// numbered against the save folder as it is and the names planned before it,
// as the run would number it. Returns the counts the run would show.
RunCounts PlanAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder,
                             const std::function<void(const PlannedStep&)>& step);
// The same for one folder of a tree, named by its own folder path.
RunCounts PlanAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder,
                             const QString& folderPath,
                             const std::function<void(const PlannedStep&)>& step);
