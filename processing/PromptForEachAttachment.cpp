#include "PromptForEachAttachment.h"

#include "DateTexts.h"
#include "FolderLock.h"
#include "ProgramTexts.h"
#include "RunCounts.h"
#include "SaveFailures.h"
#include "SaveLog.h"
#include "SaveTarget.h"
#include "SavedFilePath.h"
#include "Selection.h"
#include "StoreChange.h"
#include "TakesMessage.h"
#include "mailstore/MailFolder.h"
#include "mailstore/MailStoreError.h"

#include <QLocale>
#include <optional>

namespace {

// Digits grouped by thousands the way the user's locale groups them, and no
// digits at all for an empty attachment.
QString SizeText(qint64 size) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return (size > 0 ? locale.toString(qlonglong(size)) : QString()) + QStringLiteral(" Bytes");
}

// The received time as the user reads dates: the locale's short form, with
// all four digits of the year, and the time of day.
QString SenderLine(const QString& sender, const QDateTime& received) {
    const QLocale locale;
    const QDateTime local = received.toLocalTime();
    return sender + QStringLiteral("  ...  Received On ") +
           locale.toString(local.date(), ShortDateFormat()) + QStringLiteral(" @ ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// False when the attachment could not be taken out and stays in its message.
// With a note, savedPath is where the note says the file went; empty for a
// deleted attachment.
bool Remove(SafeMailItem& item, Attachment& attachment, SaveFailures& failures, bool leaveNote,
            const QString& savedPath = {}) {
    try {
        if (leaveNote)
            attachment.DeleteLeavingNote(savedPath);
        else
            attachment.Delete();
    } catch (const MailStoreError&) {
        return false;
    }
    try {
        StoreChange(item);
    } catch (const MailStoreError& error) {
        // The message on disk is unchanged: its attachment is still there.
        failures.AddStoreError(error);
    }
    return true;
}

enum class SaveEnd { Removed, Kept, StopRun };

// What the run keeps from message to message: what it takes and what it
// told.
struct Tally {
    Selection selection;
    // Fixed at the start, as the filters are.
    bool leaveNote = false;
    // The path of the folder under work, which its saved files are named by.
    QString folderPath;
    SaveFailures failures;
    LoggedRecords logged;
};

SaveEnd SaveAttachment(PromptedRunWindow& window, SafeMailItem& item, Attachment& attachment,
                       qint16 action, Tally& tally) {
    const QString fileName = attachment.FileName();
    const RunOptions options = window.Options();
    QString folder = action == 0 ? options.saveFolder : window.RandomFileFolderText();
    const QString pathFolder = WithClosingSeparator(folder);
    // The selected folder keeps the separator it was given, and so does its
    // log record; the default folder is logged as the box shows it.
    if (action == 1) {
        window.SetRandomFileFolderText(pathFolder);
        folder = pathFolder;
    }
    const SaveTarget target = ChooseSaveTarget(pathFolder, tally.folderPath, item.Subject(),
                                               attachment, [](const QString&) { return false; });
    if (target.savedBefore) {
        if (!LogFileChosen(window, options.logSaves, options.logFile))
            return SaveEnd::StopRun;
        if (options.logSaves)
            tally.logged.AppendOnce(options.logFile, fileName, folder);
    } else {
        try {
            attachment.SaveAsFile(target.path);
        } catch (const MailStoreError& error) {
            tally.failures.Add(error.description());
            return SaveEnd::Kept;
        }
        if (!LogAttachmentSave(window, options.logSaves, options.logFile, fileName, folder))
            return SaveEnd::StopRun;
    }
    return Remove(item, attachment, tally.failures, tally.leaveNote, target.path) ? SaveEnd::Removed
                                                                                  : SaveEnd::Kept;
}

enum class StageEnd { Normal, Early, Cancelled, StopRun };

// Every save and delete starts the scan over with a fresh count, because the
// attachments behind the removed one move down a place; one skipped earlier
// is then offered again. One that could not be removed is passed over like a
// skipped one, so the scan never offers it twice in a row.
StageEnd AttachmentStage(PromptedRunWindow& window, SafeMailItem& item,
                         const AttachmentOffer& message, Tally& tally) {
    for (;;) {
        int count = 0;
        try {
            count = item.AttachmentCount();
        } catch (const MailStoreError&) {
            return StageEnd::Early;
        }
        bool scanAgain = false;
        for (int index = 1; index <= count && !scanAgain; ++index) {
            AttachmentOffer offer = message;
            try {
                offer.attachment = item.AttachmentAt(index);
                // One the filters leave is passed over as a skipped one.
                if (!tally.selection.Admits(*offer.attachment))
                    continue;
                offer.fileName = offer.attachment->FileName();
                offer.sizeText = SizeText(offer.attachment->Size());
            } catch (const MailStoreError&) {
                // Nothing can be offered for an attachment that cannot be
                // read; the message is left as it stands.
                return StageEnd::Early;
            }

            const ActionChoice choice = window.AskForAction(offer);
            if (choice.ActionCancelled)
                return StageEnd::Cancelled;
            Attachment& attachment = *offer.attachment;
            if (choice.ChosenAction == 0 || choice.ChosenAction == 1) {
                const SaveEnd saved =
                    SaveAttachment(window, item, attachment, choice.ChosenAction, tally);
                if (saved == SaveEnd::StopRun)
                    return StageEnd::StopRun;
                if (saved == SaveEnd::Removed) {
                    window.Repaint();
                    scanAgain = true;
                    continue;
                }
            } else if (choice.ChosenAction == 2 &&
                       Remove(item, attachment, tally.failures, tally.leaveNote)) {
                window.Repaint();
                window.LetEventsRun();
                scanAgain = true;
                continue;
            }
            window.Repaint();
            window.LetEventsRun();
        }
        if (!scanAgain)
            return StageEnd::Normal;
    }
}

enum class MessageEnd { LeftAlone, Processed, Cancelled, StopRun };

MessageEnd HandleMessage(PromptedRunWindow& window, ItemCollection& items, int index,
                         RunCounts& counts, Tally& tally) {
    const auto item = items.Item(index);
    const QString subject = item->Subject();
    window.ShowStatus(QStringLiteral("Processing ... ") + subject.left(40));
    window.LetEventsRun();
    if (!tally.selection.Admits(*item))
        return MessageEnd::LeftAlone;
    const QDateTime received = item->ReceivedTime();
    try {
        if (!TakesMessage(*item, counts))
            return MessageEnd::LeftAlone;
    } catch (const MailStoreError& error) {
        tally.failures.AddStoreError(error);
        return MessageEnd::LeftAlone;
    }

    QString sender = QStringLiteral("Not Available.");
    try {
        sender = item->SenderName();
    } catch (const MailStoreError&) {
    }
    const QString body = item->Body();
    const AttachmentOffer message{subject, SenderLine(sender, received), body, {}, {}, {}};
    switch (AttachmentStage(window, *item, message, tally)) {
    case StageEnd::Normal:
        window.LetEventsRun();
        return MessageEnd::Processed;
    case StageEnd::Early:
        return MessageEnd::LeftAlone;
    case StageEnd::Cancelled:
        return MessageEnd::Cancelled;
    case StageEnd::StopRun:
        return MessageEnd::StopRun;
    }
    return MessageEnd::LeftAlone;
}

} // namespace

void PromptForEachAttachment(PromptedRunWindow& window, const std::shared_ptr<MailFolder>& folder) {
    PromptForEachAttachment(window, {FolderToWalk{folder, window.Options().folder}});
}

void PromptForEachAttachment(PromptedRunWindow& window, const std::vector<FolderToWalk>& folders) {
    Tally tally{
        Selection([&window] { return window.Options(); }), window.Options().leaveNote, {}, {}, {}};
    SaveFailures& failures = tally.failures;
    RunCounts total;
    const bool tree = folders.size() > 1;
    for (const FolderToWalk& walked : folders) {
        // Each folder of a tree is held while it is walked; a folder alone
        // is held by the window that asked before it opened.
        std::optional<FolderLock> lock;
        if (tree) {
            lock.emplace(*walked.folder, walked.path);
            if (!lock->TryLock()) {
                window.Tell(FolderBusyText(walked.path));
                continue;
            }
        }
        tally.folderPath = walked.path;
        RunCounts counts;
        const std::shared_ptr<ItemCollection> items = MessagesToWalk(walked.folder, counts);
        if (!items) {
            if (!tree)
                return;
            continue;
        }
        window.ShowCount(QString::number(counts.found) + QStringLiteral(" ... Items Found."));
        window.LetEventsRun();
        window.ShowCount(counts.FoundText());
        for (int index = 1; index <= counts.found; ++index) {
            MessageEnd end = MessageEnd::LeftAlone;
            try {
                end = HandleMessage(window, *items, index, counts, tally);
            } catch (const MailStoreError& error) {
                // A message that cannot be read is counted as checked, left
                // alone and told at the end.
                failures.AddUnreadable(error);
            }
            if (end == MessageEnd::StopRun) {
                failures.Report(window);
                return;
            }
            if (end == MessageEnd::Cancelled) {
                failures.Report(window);
                window.CloseWindow();
                return;
            }
            if (end == MessageEnd::Processed)
                ++counts.processed;

            ++counts.checked;
            window.ShowCount(counts.Text());
            if (!window.ProcessingActive()) {
                failures.Report(window);
                window.CloseWindow();
                return;
            }
            window.LetEventsRun();
        }
        total.Add(counts);
    }
    failures.Report(window);
    // What was left alone on purpose is told with the end, not as a failure.
    QStringList end{QStringLiteral("All eMails have been checked!")};
    end << total.LeftAloneLines();
    window.Tell(end.join(NewLine + NewLine));
    window.CloseWindow();
}
