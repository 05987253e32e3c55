/*
 * Picks the path for an attachment's file. A path counts as taken when this run is waiting to
 * write it, or when a file is there that is not this attachment's saved copy. Such a copy is
 * reused and flagged savedBefore.
 */
#include "SaveTarget.h"

#include "mailstore/Attachment.h"

SaveTarget ChooseSaveTarget(const QString& folder, const QString& mailFolderPath,
                            const QString& subject, const Attachment& attachment,
                            const PathTaken& waiting, CopyNumbers* copies) {
    const PathTaken taken = [&](const QString& path) {
        return waiting(path) || (PathExists(path) && !attachment.IsSavedAs(path));
    };
    SaveTarget target;
    target.path =
        UnusedSavedFilePath(folder, mailFolderPath, subject, attachment.FileName(), taken, copies);
    target.savedBefore = PathExists(target.path);
    return target;
}
