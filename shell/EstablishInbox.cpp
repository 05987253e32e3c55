/*
 * It opens a fresh namespace and resolves the typed path through it, either as a tree root or as a
 * plain folder. On success it remembers the path in the InboxFolder setting. On a MailStoreError
 * it flags the resolution and shows a not-found box.
 */
#include "EstablishInbox.h"

#include "DesktopSeams.h"
#include "Settings.h"
#include "mailstore/FolderPath.h"
#include "mailstore/MailStoreError.h"

namespace {

void ReportNotFound(const QString& path) {
    MsgBox(QStringLiteral("The Mail Folder on which you wish to operate ... ") + NewLine + NewLine +
           path + NewLine + NewLine + QStringLiteral(" ... could not be found.  Please ") +
           QStringLiteral("check your response."));
}

} // namespace

void EstablishInbox(FolderResolution& resolution, const NamespaceOpener& openNamespace,
                    bool treeRoot) {
    resolution.FolderNotFound = false;
    QString keptPath;
    try {
        resolution.OutlookNamespace = openNamespace();
        keptPath = resolution.FolderPathToOpen;
        // TargetFolder is assigned only once the resolver returns, so a throw leaves the old
        // folder in place.
        resolution.TargetFolder = treeRoot
                                      ? ResolveTreePath(*resolution.OutlookNamespace, keptPath)
                                      : ResolveFolderPath(*resolution.OutlookNamespace, keptPath);
        // The setting is written only after the path resolved, so a path that failed is never
        // remembered as the folder to open.
        WriteSetting(QStringLiteral("InboxFolder"), keptPath);
    } catch (const MailStoreError&) {
        resolution.FolderNotFound = true;
        ReportNotFound(keptPath);
    }
}
