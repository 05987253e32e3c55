#pragma once

#include "mailstore/MailFolder.h"
#include "mailstore/MailNamespace.h"

#include <QString>
#include <memory>

// What a run works on: the typed folder path and what it resolved to.
struct FolderResolution {
    QString FolderPathToOpen;
    bool FolderNotFound = false;
    std::shared_ptr<MailNamespace> OutlookNamespace;
    std::shared_ptr<MailFolder> TargetFolder;
};

// Resolves FolderPathToOpen ("Store/Inbox/Projects", outermost first) through
// a freshly opened namespace into TargetFolder. On any failure it sets
// FolderNotFound and tells the user; TargetFolder then keeps its old folder.
// For a run over a whole tree, a store's top-level name alone names a folder
// too.
void EstablishInbox(FolderResolution& resolution, const NamespaceOpener& openNamespace,
                    bool treeRoot = false);
