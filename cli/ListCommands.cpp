#include "ListCommands.h"

#include "Console.h"
#include "ExitStatus.h"
#include "mailstore/MailFolder.h"
#include "mailstore/MailNamespace.h"
#include "mailstore/MailStoreError.h"
#include "processing/Selection.h"
#include "processing/TakesMessage.h"

namespace {

void PrintFolders(FolderCollection& folders, const QString& parentPath) {
    for (int index = 1; index <= folders.Count(); ++index) {
        const auto folder = folders.Item(index);
        const QString path =
            parentPath.isEmpty() ? folder->Name() : parentPath + QLatin1Char('/') + folder->Name();
        // A top-level folder alone is no folder path a command takes.
        if (!parentPath.isEmpty())
            PrintLine(path);
        PrintFolders(*folder->Folders(), path);
    }
}

} // namespace

int ListFolders(MailNamespace& space) {
    try {
        PrintFolders(*space.Folders(), QString());
    } catch (const MailStoreError& error) {
        PrintError(QStringLiteral("folders"), error.description());
        return ExitNotAllHandled;
    }
    return ExitDone;
}

int ListAttachments(const CommandOptions& options, const std::shared_ptr<MailFolder>& folder) {
    std::shared_ptr<ItemCollection> items;
    try {
        items = folder->ItemsAsTheyStand();
    } catch (const MailStoreError& error) {
        PrintError(options.command, error.description());
        return ExitRefused;
    }
    int unread = 0;
    RunCounts counts;
    const Selection selection([&options] { return options.run; });
    for (int index = 1; index <= items->Count(); ++index) {
        try {
            const auto item = items->Item(index);
            if (!selection.Admits(*item) || !TakesMessage(*item, counts))
                continue;
            const QString subject = OneLine(item->Subject());
            const QString day = item->ReceivedTime().toLocalTime().date().toString(Qt::ISODate);
            for (int number = 1; number <= item->AttachmentCount(); ++number) {
                const auto attachment = item->AttachmentAt(number);
                if (!selection.Admits(*attachment))
                    continue;
                PrintLine(QStringLiteral("%1\t%2\t%3\t%4")
                              .arg(day)
                              .arg(attachment->Size())
                              .arg(subject, OneLine(attachment->FileName())));
            }
        } catch (const MailStoreError& error) {
            PrintError(options.command, QStringLiteral("message %1 could not be read: %2")
                                            .arg(index)
                                            .arg(error.description()));
            ++unread;
        }
    }
    // Standard output stays one line per attachment, for other tools.
    for (const QString& line : counts.LeftAloneLines())
        PrintError(options.command, line);
    return unread == 0 ? ExitDone : ExitNotAllHandled;
}
