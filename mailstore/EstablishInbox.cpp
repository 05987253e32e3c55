/*
 * Resolves a slash-separated folder path from the namespace's top folders down to the target
 * folder and stores it as the InboxFolder setting. Any MailStoreError on the way sets
 * FolderNotFound and shows a message box naming the path.
 */
#include "EstablishInbox.h"

#include "MailStoreError.h"
#include "shell/Module1.h"
#include "shell/Settings.h"

namespace {

std::shared_ptr<MailFolder> FolderNamed(const FolderCollection& folders, const QString& name) {
    // An empty name comes from "//" or a separator at either end: never a folder.
    if (name.isEmpty())
        throw MailStoreError(QStringLiteral("The folder path holds an empty name."));
    return folders.Item(name);
}

void ReportNotFound(const QString& path) {
    MsgBox(QStringLiteral("The Outlook Folder on which you wish to operate ... ") + NewLine +
           NewLine + path + NewLine + NewLine +
           QStringLiteral(" ... could not be found.  Please ") +
           QStringLiteral("check your response."));
}

} // namespace

void EstablishInbox(FolderResolution& resolution, const NamespaceOpener& openNamespace) {
    // The flag is reset on every call, so an earlier failure does not linger.
    resolution.FolderNotFound = false;
    QString keptPath;
    try {
        resolution.OutlookNamespace = openNamespace();
        keptPath = resolution.FolderPathToOpen;

        QString remaining = keptPath;
        std::shared_ptr<MailFolder> current;
        // Each name before a slash goes one level down: for "Mailbox/Inbox/Archive", Mailbox is
        // taken from the top folders, Inbox under it, and "Archive" is left for the last lookup.
        for (qsizetype slash = remaining.indexOf('/'); slash >= 0; slash = remaining.indexOf('/')) {
            const QString name = remaining.left(slash);
            current = FolderNamed(
                current ? *current->Folders() : *resolution.OutlookNamespace->Folders(), name);
            remaining = remaining.mid(slash + 1);
        }
        // A path without a slash leaves current null and is refused.
        if (!current)
            throw MailStoreError(QStringLiteral("A folder path names at least two folders."));
        resolution.TargetFolder = FolderNamed(*current->Folders(), remaining);
        // The setting is written only after the final folder is found.
        WriteSetting(QStringLiteral("InboxFolder"), keptPath);
    } catch (const MailStoreError&) {
        resolution.FolderNotFound = true;
        ReportNotFound(keptPath);
    }
}
