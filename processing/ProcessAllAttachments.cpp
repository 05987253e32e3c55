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

// Takes attachment number `kept + 1` each time: the ones before it could not
// be removed and stay. No message goes round more often than it had
// attachments, whatever the store does.
MessageEnd HandleAttachments(BatchRunWindow& window, SafeMailItem& item, SaveFailures& failures) {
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
            try {
                attachment->SaveAsFile(UnusedSavedFilePath(folderText, window.FolderToManageText(),
                                                           item.Subject(), fileName));
            } catch (const MailStoreError& error) {
                failures.Add(error.description());
                ++kept;
                continue;
            }
            if (!LogAttachmentSave(window, window.LogSavesTicked(), window.LogFile(), fileName,
                                   folderText))
                return MessageEnd::StopRun;
        }

        try {
            attachment->Delete();
        } catch (const MailStoreError&) {
            ++kept;
            continue;
        }
        try {
            StoreChange(item);
        } catch (const MailStoreError&) {
            // The message on disk is unchanged: its attachment is still there.
        }
        window.Repaint();
    }
    return MessageEnd::Done;
}

enum class MessageOutcome { LeftAlone, Processed, StopRun };

MessageOutcome HandleMessage(BatchRunWindow& window, ItemCollection& items, int index,
                             SaveFailures& failures) {
    const auto item = items.Item(index);
    window.ShowSubject(item->Subject());
    if (window.DateRangeOn() &&
        !InsideDateRange(item->ReceivedTime(), window.StartDate(), window.ThruDate()))
        return MessageOutcome::LeftAlone;
    if (item->AttachmentCount() == 0)
        return MessageOutcome::LeftAlone;
    window.ShowSubject(item->Subject());
    if (HandleAttachments(window, *item, failures) == MessageEnd::StopRun)
        return MessageOutcome::StopRun;
    return MessageOutcome::Processed;
}

} // namespace

void ProcessAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder) {
    RunCounts counts;
    const std::shared_ptr<ItemCollection> items = MessagesToWalk(folder, counts);
    if (!items)
        return;

    window.ShowCount(counts.FoundText());
    SaveFailures failures;
    for (int index = 1; index <= counts.found; ++index) {
        MessageOutcome outcome = MessageOutcome::LeftAlone;
        try {
            outcome = HandleMessage(window, *items, index, failures);
        } catch (const MailStoreError&) {
            // A message that cannot be read is counted as checked and left alone.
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
        if (!window.ProcessingActive()) {
            window.ShowCount(QString());
            window.LetEventsRun();
            failures.Report(window);
            return;
        }
    }
    failures.Report(window);
}
