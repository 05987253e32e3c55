#include "ProcessAllAttachments.h"

#include "DateRange.h"
#include "RunCounts.h"
#include "SaveFailures.h"
#include "SaveLog.h"
#include "SavedFilePath.h"
#include "StoreChange.h"
#include "mailstore/MailFolder.h"
#include "mailstore/MailStoreError.h"

namespace {

enum class MessageEnd { Done, StopRun };

// What left a message in memory and reaches the disk when it is stored.
struct Removed {
    int count = 0;
    qint64 bytes = 0;
};

// Takes attachment number `kept + 1` each time: the ones before it could not
// be removed and stay. No message goes round more often than it had
// attachments, whatever the store does. The removals stay in memory until the
// message is stored once, after its last attachment or as soon as the run is
// cancelled or stopped, so a run costs the folder's bytes, not parts × bytes.
MessageEnd HandleAttachments(BatchRunWindow& window, SafeMailItem& item, SaveFailures& failures,
                             CopyNumbers& copies, Removed& removed) {
    const int rounds = item.AttachmentCount();
    int kept = 0;
    for (int round = 0; round < rounds; ++round) {
        if (item.AttachmentCount() <= kept)
            break;
        const auto attachment = item.AttachmentAt(kept + 1);
        const QString fileName = attachment->FileName();
        window.ShowAttachmentName(fileName);

        if (window.ProcessingMode() == 1) {
            const QString folderText = window.SaveFolderText();
            const QString path = UnusedSavedFilePath(folderText, window.FolderToManageText(),
                                                     item.Subject(), fileName, PathExists, &copies);
            try {
                attachment->SaveAsFile(path, [&window] { window.Repaint(); });
            } catch (const MailStoreError& error) {
                failures.Add(error.description());
                ++kept;
                continue;
            }
            window.AttachmentSaved(path, attachment->Size());
            // The window keeps the log file among its settings: read only
            // when a record is to be written.
            const bool logSaves = window.LogSavesTicked();
            if (!LogAttachmentSave(window, logSaves, logSaves ? window.LogFile() : QString(),
                                   fileName, folderText))
                return MessageEnd::StopRun;
        }

        try {
            attachment->Delete();
        } catch (const MailStoreError&) {
            ++kept;
            continue;
        }
        ++removed.count;
        // A saved attachment knows its size; a deleted one would be read
        // whole to learn it, for a window that may show no sizes.
        if (window.CountsBytes())
            removed.bytes += attachment->Size();
        window.Repaint();
        if (!window.ProcessingActive())
            break;
    }
    return MessageEnd::Done;
}

enum class MessageOutcome { LeftAlone, Processed, StopRun };

MessageOutcome HandleMessage(BatchRunWindow& window, ItemCollection& items, int index,
                             SaveFailures& failures, CopyNumbers& copies) {
    const auto item = items.Item(index);
    window.ShowSubject(item->Subject());
    if (window.DateRangeOn() &&
        !InsideDateRange(item->ReceivedTime(), window.StartDate(), window.ThruDate()))
        return MessageOutcome::LeftAlone;
    if (item->AttachmentCount() == 0)
        return MessageOutcome::LeftAlone;
    window.ShowSubject(item->Subject());
    try {
        item->CheckChangeable();
    } catch (const MailStoreError& error) {
        failures.AddStoreError(error);
        return MessageOutcome::LeftAlone;
    }
    Removed removed;
    const MessageEnd end = HandleAttachments(window, *item, failures, copies, removed);
    bool stored = true;
    if (removed.count > 0) {
        try {
            StoreChange(*item);
            window.AttachmentsRemoved(removed.count, removed.bytes);
        } catch (const MailStoreError& error) {
            // The message on disk is unchanged: its attachments are still there.
            failures.AddStoreError(error);
            stored = false;
        }
    }
    if (end == MessageEnd::StopRun)
        return MessageOutcome::StopRun;
    return stored ? MessageOutcome::Processed : MessageOutcome::LeftAlone;
}

} // namespace

void ProcessAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder) {
    RunCounts counts;
    const std::shared_ptr<ItemCollection> items = MessagesToWalk(folder, counts);
    if (!items)
        return;

    window.ShowCount(counts.FoundText());
    SaveFailures failures;
    CopyNumbers copies;
    for (int index = 1; index <= counts.found; ++index) {
        MessageOutcome outcome = MessageOutcome::LeftAlone;
        try {
            outcome = HandleMessage(window, *items, index, failures, copies);
        } catch (const MailStoreError& error) {
            // A message that cannot be read is counted as checked and left
            // alone; one whose server went away is told at the end, as the
            // folder is not done.
            if (error.kind() == MailStoreError::Kind::Unreachable)
                failures.AddStoreError(error);
        }
        if (outcome == MessageOutcome::StopRun) {
            failures.Report(window);
            return;
        }
        if (outcome == MessageOutcome::Processed)
            ++counts.processed;

        window.LetEventsRun();
        ++counts.checked;
        window.ShowCount(counts.Text());
        window.MessageDone(counts);
        if (!window.ProcessingActive()) {
            window.ShowCount(QString());
            window.LetEventsRun();
            failures.Report(window);
            return;
        }
    }
    failures.Report(window);
}
