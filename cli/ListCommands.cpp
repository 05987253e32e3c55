/*
 * Lists folder paths and the attachments of one folder or a tree of folders for the command line.
 * ListAttachments resolves the folders to walk, builds one Selection from the run options and
 * hands each folder to ListFolder together with a RunCounts shared across the whole walk.
 * ListFolder writes one tab-separated or JSON line per admitted attachment, then a folder record
 * in JSON mode. A message that cannot be read is reported on standard error and the walk goes on.
 * The lines the shared counts gathered go to standard error only after the last folder.
 */
#include "ListCommands.h"

#include "Console.h"
#include "ExitStatus.h"
#include "JsonLines.h"
#include "mailstore/MailFolder.h"
#include "mailstore/MailNamespace.h"
#include "mailstore/MailStoreError.h"
#include "processing/FolderTree.h"
#include "processing/Selection.h"
#include "processing/TakesMessage.h"

namespace {

// Walks depth first with 1-based indices, joining names with "/": for a top folder "Mailbox"
// holding "Inbox", which holds "Archive", it prints "Mailbox/Inbox" and then
// "Mailbox/Inbox/Archive".
void PrintFolders(FolderCollection& folders, const QString& parentPath) {
    for (int index = 1; index <= folders.Count(); ++index) {
        const auto folder = folders.Item(index);
        const QString path =
            parentPath.isEmpty() ? folder->Name() : parentPath + QLatin1Char('/') + folder->Name();
        // A top-level folder alone is no folder path a command takes.
        if (!parentPath.isEmpty())
            PrintLine(path);
        // The recursion also runs for unprinted top-level folders, so their children still get
        // full paths.
        PrintFolders(*folder->Folders(), path);
    }
}

// The attachments of one folder: the path of the folder comes before the
// message id, which is always the last column, when the listing spans a tree.
int ListFolder(const CommandOptions& options, const Selection& selection,
               const FolderToWalk& walked, bool namesFolder, RunCounts& counts) {
    std::shared_ptr<ItemCollection> items;
    try {
        items = walked.folder->ItemsAsTheyStand();
    } catch (const MailStoreError& error) {
        // ExitRefused ends only a single-folder run; in a tree the caller goes on to the next
        // folder.
        PrintError(options.command, QStringLiteral("%1: %2").arg(walked.path, error.description()));
        return ExitRefused;
    }
    int unread = 0;
    for (int index = 1; index <= items->Count(); ++index) {
        try {
            const auto item = items->Item(index);
            // Short-circuit order means TakesMessage, and so the shared counts, only see messages
            // the selection admits.
            if (!selection.Admits(*item) || !TakesMessage(*item, counts))
                continue;
            // Worked out once per message and shared by all its attachments; the date is the local
            // day in ISO form.
            const QString subject = OneLine(item->Subject());
            const QString day = item->ReceivedTime().toLocalTime().date().toString(Qt::ISODate);
            for (int number = 1; number <= item->AttachmentCount(); ++number) {
                const auto attachment = item->AttachmentAt(number);
                if (!selection.Admits(*attachment))
                    continue;
                if (options.json) {
                    PrintLine(AttachmentJson(ReportOf(*item, walked.path), ReportOf(*attachment),
                                             QStringLiteral("list")));
                    continue;
                }
                // The two-argument arg fills %3 and %4 in one pass, so a "%4" inside a subject is
                // never replaced by the file name.
                QString line = QStringLiteral("%1\t%2\t%3\t%4")
                                   .arg(day)
                                   .arg(attachment->Size())
                                   .arg(subject, OneLine(attachment->FileName()));
                if (namesFolder)
                    line += QLatin1Char('\t') + walked.path;
                PrintLine(line + QLatin1Char('\t') + OneLine(item->MessageId()));
            }
        } catch (const MailStoreError& error) {
            PrintError(options.command, QStringLiteral("message %1 of %2 could not be read: %3")
                                            .arg(index)
                                            .arg(walked.path, error.description()));
            ++unread;
        }
    }
    if (options.json) {
        // A separate count from the shared one: both found and checked are the folder's whole item
        // count, not the number of matches.
        RunCounts listed;
        listed.found = listed.checked = items->Count();
        PrintLine(FolderJson(walked.path, listed));
    }
    return unread == 0 ? ExitDone : ExitNotAllHandled;
}

} // namespace

int ListFolders(MailNamespace& space) {
    try {
        PrintFolders(*space.Folders(), QString());
    } catch (const MailStoreError& error) {
        // A failure anywhere in the tree stops the listing; paths already printed stay printed.
        PrintError(QStringLiteral("folders"), error.description());
        return ExitNotAllHandled;
    }
    return ExitDone;
}

int ListAttachments(const CommandOptions& options, const std::shared_ptr<MailFolder>& folder) {
    const std::vector<FolderToWalk> folders =
        FoldersToWalk(folder, options.run.folder, options.run.withSubfolders);
    // The lambda captures options by reference, which holds because selection lives only inside
    // this call.
    const Selection selection([&options] { return options.run; });
    int status = ExitDone;
    RunCounts counts;
    for (const FolderToWalk& walked : folders) {
        // Any outcome other than ExitDone marks the run ExitNotAllHandled and the walk goes on.
        const int listed = ListFolder(options, selection, walked, folders.size() > 1, counts);
        if (listed == ExitRefused && folders.size() == 1)
            return ExitRefused;
        if (listed != ExitDone)
            status = ExitNotAllHandled;
    }
    // Standard output stays one line per attachment, for other tools.
    for (const QString& line : counts.LeftAloneLines())
        PrintError(options.command, line);
    return status;
}
