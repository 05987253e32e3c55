/*
 * Lists the folders a run walks, starting with the named folder and then going depth first, so
 * each subfolder comes right before the folders below it.
 */
#include "FolderTree.h"

#include "mailstore/FolderCollection.h"
#include "mailstore/MailFolder.h"

namespace {

void AddBelow(MailFolder& folder, const QString& path, std::vector<FolderToWalk>& walk) {
    const std::shared_ptr<FolderCollection> children = folder.Folders();
    // The collection counts from 1.
    for (int index = 1; index <= children->Count(); ++index) {
        const std::shared_ptr<MailFolder> child = children->Item(index);
        // Skipping here also skips everything below this child, because AddBelow is not called for
        // it.
        if (child->PassedByInTrees())
            continue;
        const QString childPath = path + QLatin1Char('/') + child->Name();
        if (child->HoldsMessages())
            walk.push_back({child, childPath});
        AddBelow(*child, childPath, walk);
    }
}

} // namespace

std::vector<FolderToWalk> FoldersToWalk(const std::shared_ptr<MailFolder>& folder,
                                        const QString& path, bool withSubfolders) {
    std::vector<FolderToWalk> walk;
    // A folder given alone is always listed; in a tree, the top folder is listed only when it
    // holds messages.
    if (folder->HoldsMessages() || !withSubfolders)
        walk.push_back({folder, path});
    if (withSubfolders)
        AddBelow(*folder, path, walk);
    return walk;
}
