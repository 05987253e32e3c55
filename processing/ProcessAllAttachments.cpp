#include "ProcessAllAttachments.h"

#include "RunCounts.h"
#include "SaveFailures.h"
#include "SaveLog.h"
#include "SaveTarget.h"
#include "SavedFilePath.h"
#include "Selection.h"
#include "TakesMessage.h"
#include "mailstore/MailFolder.h"
#include "mailstore/MailStoreError.h"

#include <QSet>
#include <algorithm>

namespace {

// A file saved for an attachment: told to the window once the store has it
// on disk under its name. Its log record is written when it is saved, before
// the message changes, so that no file that stays saved lacks one.
struct SavedFile {
    QString path;
    qint64 size = 0;
};

// What a message handed to the store waits to tell. The removals stay in
// memory until the message is stored once, after its last attachment or as
// soon as the run is cancelled or stopped, so a run costs the folder's bytes,
// not parts × bytes.
struct Handed {
    // Written now, in the order they were saved; on disk as the store says.
    QList<SavedFile> saved;
    // Saved by an earlier run, found as they stand.
    QList<SavedFile> savedBefore;
    int removed = 0;
    qint64 removedBytes = 0;
    // For a window that reports each attachment.
    MessageReport message;
    QList<AttachmentReport> taken;
    // Whether the message counts as processed once it is stored.
    bool counts = false;
};

// What a run carries from message to message.
struct Run {
    BatchRunWindow& window;
    // The folder's own path, which its saved files are named by.
    QString folderPath;
    RunMethod method;
    bool leaveNote;
    Selection selection;
    std::shared_ptr<StoreBatch> batch;
    RunCounts counts;
    SaveFailures failures;
    CopyNumbers copies;
    LoggedRecords logged;
    // Names of files that the store has not landed yet: taken all the same.
    QSet<QString> namesWaiting;
};

enum class MessageEnd { Done, StopRun };

// Takes attachment number `kept + 1` each time: the ones before it could not
// be removed and stay. No message goes round more often than it had
// attachments, whatever the store does.
MessageEnd HandleAttachments(Run& run, SafeMailItem& item, Handed& handed) {
    BatchRunWindow& window = run.window;
    const PathTaken waiting = [&run](const QString& path) {
        return run.namesWaiting.contains(path);
    };
    const int rounds = item.AttachmentCount();
    int kept = 0;
    const bool reports = window.ReportsAttachments();
    if (reports)
        handed.message = ReportOf(item, run.folderPath);
    for (int round = 0; round < rounds; ++round) {
        if (item.AttachmentCount() <= kept)
            break;
        const auto attachment = item.AttachmentAt(kept + 1);
        if (!run.selection.Admits(*attachment)) {
            ++kept;
            continue;
        }
        const QString fileName = attachment->FileName();
        window.ShowAttachmentName(fileName);
        QString savedPath;

        if (run.method == RunMethod::SaveAll) {
            const RunOptions options = window.Options();
            const QString& folderText = options.saveFolder;
            const SaveTarget target = ChooseSaveTarget(folderText, run.folderPath, item.Subject(),
                                                       *attachment, waiting, &run.copies);
            const bool logSaves = options.logSaves;
            const QString logFile = logSaves ? options.logFile : QString();
            if (!target.savedBefore) {
                // The record is written once the file has its name and
                // before the message changes: no file that stays saved,
                // whenever the run is killed, lacks one.
                std::function<void()> log;
                if (!logFile.isEmpty())
                    log = [logFile, fileName, folderText] {
                        AppendLogRecord(logFile, fileName, folderText);
                    };
                try {
                    attachment->SaveAsFile(
                        target.path, [&window] { window.Repaint(); }, std::move(log));
                } catch (const MailStoreError& error) {
                    run.failures.Add(error.description());
                    ++kept;
                    continue;
                }
            } else if (!logFile.isEmpty()) {
                run.logged.AppendOnce(logFile, fileName, folderText);
            }
            run.namesWaiting.insert(target.path);
            savedPath = target.path;
            (target.savedBefore ? handed.savedBefore : handed.saved)
                .append({target.path, attachment->Size()});
            if (!LogFileChosen(window, logSaves, logFile))
                return MessageEnd::StopRun;
        }

        AttachmentReport report;
        if (reports) {
            report = ReportOf(*attachment);
            report.savedPath = savedPath;
        }
        try {
            if (run.leaveNote)
                attachment->DeleteLeavingNote(savedPath);
            else
                attachment->Delete();
        } catch (const MailStoreError&) {
            ++kept;
            continue;
        }
        ++handed.removed;
        if (reports)
            handed.taken.append(report);
        // A saved attachment knows its size; a deleted one would be read
        // whole to learn it, for a window that may show no sizes.
        if (window.CountsBytes())
            handed.removedBytes += attachment->Size();
        window.Repaint();
        if (!window.ProcessingActive())
            break;
    }
    return MessageEnd::Done;
}

void Tell(Run& run, const Handed& handed, const StoreOutcome& outcome) {
    const qsizetype landed = std::min(outcome.filesLanded, handed.saved.size());
    for (qsizetype i = 0; i < handed.saved.size(); ++i) {
        run.namesWaiting.remove(handed.saved[i].path);
        if (i < landed)
            run.window.AttachmentSaved(handed.saved[i].path, handed.saved[i].size);
    }
    for (const SavedFile& file : handed.savedBefore) {
        run.namesWaiting.remove(file.path);
        run.window.AttachmentSaved(file.path, file.size);
    }
    if (outcome.error) {
        // The message on disk is unchanged: its attachments are still there.
        run.failures.AddStoreError(*outcome.error);
        return;
    }
    if (handed.removed > 0) {
        ++run.counts.changed;
        run.window.AttachmentsRemoved(handed.removed, handed.removedBytes);
    }
    for (const AttachmentReport& taken : handed.taken)
        run.window.AttachmentTaken(handed.message, taken);
    if (handed.counts)
        ++run.counts.processed;
}

MessageEnd HandleMessage(Run& run, ItemCollection& items, int index) {
    BatchRunWindow& window = run.window;
    const auto item = items.Item(index);
    window.ShowSubject(item->Subject());
    if (!run.selection.Admits(*item))
        return MessageEnd::Done;
    try {
        if (!TakesMessage(*item, run.counts))
            return MessageEnd::Done;
    } catch (const MailStoreError& error) {
        run.failures.AddStoreError(error);
        return MessageEnd::Done;
    }
    window.ShowSubject(item->Subject());
    Handed handed;
    const MessageEnd end = HandleAttachments(run, *item, handed);
    // A message whose attachments all stayed counts too, unless the run
    // stopped in it.
    handed.counts = end == MessageEnd::Done;
    if (handed.removed == 0 && handed.saved.isEmpty() && handed.savedBefore.isEmpty()) {
        if (handed.counts)
            ++run.counts.processed;
    } else {
        // The subject is put back to its own value first, as the store
        // expects before every save.
        item->SetSubject(item->Subject());
        item->SaveWith(*run.batch,
                       [&run, handed](const StoreOutcome& outcome) { Tell(run, handed, outcome); });
    }
    return end;
}

// Stores what the batch holds; the messages it stored count as processed
// only now.
void FinishBatch(Run& run) {
    run.batch->Finish();
    run.window.MessageDone(run.counts);
}

} // namespace

void ProcessAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder) {
    ProcessAllAttachments(window, folder, window.Options().folder);
}

void ProcessAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder,
                           const QString& folderPath) {
    const RunOptions atStart = window.Options();
    Run run{window,
            folderPath,
            atStart.method,
            atStart.leaveNote,
            Selection([&window] { return window.Options(); }),
            nullptr,
            {},
            {},
            {},
            {},
            {}};
    const std::shared_ptr<ItemCollection> items = MessagesToWalk(folder, run.counts);
    if (!items)
        return;
    run.batch = items->OpenBatch();

    window.ShowCount(run.counts.FoundText());
    for (int index = 1; index <= run.counts.found; ++index) {
        MessageEnd end = MessageEnd::Done;
        try {
            end = HandleMessage(run, *items, index);
        } catch (const MailStoreError& error) {
            // A message that cannot be read is counted as checked, left
            // alone and told at the end.
            run.failures.AddUnreadable(error);
        }
        if (end == MessageEnd::StopRun) {
            FinishBatch(run);
            run.failures.Report(window);
            return;
        }
        if (run.batch->Due())
            run.batch->Start();

        window.LetEventsRun();
        ++run.counts.checked;
        window.ShowCount(run.counts.Text());
        window.MessageDone(run.counts);
        if (!window.ProcessingActive()) {
            FinishBatch(run);
            window.ShowCount(QString());
            window.LetEventsRun();
            run.failures.Report(window);
            return;
        }
    }
    FinishBatch(run);
    window.ShowCount(run.counts.Text());
    run.failures.Report(window);
}
