/*
 * Runs save-all or delete-all from the command line over one folder or a folder with its
 * subfolders, or plans the run without changing anything. RunBatchCommand lists the folders, takes
 * each folder's lock, applies the same refusal the window applies, and hands the folder to
 * ProcessAllAttachments through one ConsoleRun shared by all folders. That run and its log are set
 * up only when the first folder is ready. DryRun walks the plan instead, printing each step as
 * text or JSON, with totals at the end in text. A refused folder ends a single-folder command; in
 * a tree it lowers the status and the walk goes on.
 */
#include "BatchCommand.h"

#include "Console.h"
#include "ConsoleRun.h"
#include "ExitStatus.h"
#include "JsonLines.h"
#include "RunFigures.h"
#include "processing/FolderLock.h"
#include "processing/FolderTree.h"
#include "processing/PlanAllAttachments.h"
#include "processing/ProcessAllAttachments.h"
#include "processing/RunPreChecks.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

// A log that cannot be written would lose every record. The check creates
// nothing: a run refused afterwards leaves no empty log behind.
bool LogUsable(const CommandOptions& options) {
    if (options.run.logFile.isEmpty())
        return true;
    const QFileInfo log(options.run.logFile);
    // An existing log must be a regular, writable file; a new one needs a writable directory to be
    // created in.
    const bool writable = log.exists() ? log.isFile() && log.isWritable()
                                       : QFileInfo(log.absolutePath()).isWritable();
    if (!writable)
        PrintError(options.command,
                   QStringLiteral("the log file %1 cannot be written").arg(options.run.logFile));
    return writable;
}

// What the window refuses before its question, the command refuses too.
bool RunAllowed(const CommandOptions& options, const MailNamespace& space,
                const FolderToWalk& walked) {
    // An empty refusal means the run may go ahead.
    const QString refusal =
        RunRefusal(options.run.method, walked.path, *walked.folder, options.run.saveFolder, space);
    if (!refusal.isEmpty())
        PrintError(options.command, refusal);
    return refusal.isEmpty();
}

QString MessageText(const QString& subject) {
    // Quoted so a subject reads as one item within the line.
    return QLatin1Char('"') + OneLine(subject) + QLatin1Char('"');
}

int DryRun(const CommandOptions& options, const MailNamespace& space,
           const std::vector<FolderToWalk>& folders) {
    ConsoleRun run(options);
    const bool saving = options.run.method == RunMethod::SaveAll;
    int attachments = 0;
    qint64 bytes = 0;
    RunCounts total;
    int status = ExitDone;
    for (const FolderToWalk& walked : folders) {
        if (!RunAllowed(options, space, walked)) {
            // As in a real run, a lone folder is refused outright, while in a tree the folder is
            // passed by with a lower status.
            status = folders.size() == 1 ? ExitRefused : ExitNotAllHandled;
            continue;
        }
        const RunCounts counts =
            PlanAllAttachments(run, walked.folder, walked.path, [&](const PlannedStep& step) {
                // JSON mode prints one object per step and counts nothing here, since the text
                // summary below is skipped in JSON.
                if (options.json) {
                    if (step.leftBecause.isEmpty())
                        PrintLine(AttachmentJson(step.message, step.attachment,
                                                 saving ? QStringLiteral("would save")
                                                        : QStringLiteral("would delete")));
                    else
                        PrintLine(LeftMessageJson(step.message, step.leftBecause));
                    return;
                }
                if (!step.leftBecause.isEmpty()) {
                    PrintLine(
                        QStringLiteral("leave %1: %2")
                            .arg(MessageText(step.message.subject), OneLine(step.leftBecause)));
                    return;
                }
                ++attachments;
                bytes += step.attachment.size;
                PrintLine(saving
                              ? QStringLiteral("save %1 -> %2")
                                    .arg(MessageText(step.message.subject),
                                         OneLine(QFileInfo(step.attachment.savedPath).fileName()))
                              : QStringLiteral("delete %1 %2")
                                    .arg(MessageText(step.message.subject),
                                         OneLine(step.attachment.fileName)));
            });
        // A per-folder line appears only for a tree in text mode; a lone folder gets just the
        // summary.
        if (options.json)
            PrintLine(FolderJson(walked.path, counts));
        else if (folders.size() > 1)
            PrintLine(QStringLiteral("%1: %2 of %3 messages would change")
                          .arg(walked.path)
                          .arg(counts.changed)
                          .arg(counts.found));
        total.Add(counts);
    }
    // A refused lone folder has nothing planned to sum up, and JSON output ends with its folder
    // objects.
    if (status == ExitRefused || options.json)
        return status;
    PrintLine(QStringLiteral("dry run, nothing changed: %1 of %2 messages would change, %3 "
                             "attachments (%4) would be %5")
                  .arg(total.changed)
                  .arg(total.found)
                  .arg(attachments)
                  .arg(Megabytes(bytes),
                       saving ? QStringLiteral("saved and removed") : QStringLiteral("deleted")));
    for (const QString& line : total.LeftAloneLines())
        PrintLine(line);
    return status;
}

} // namespace

int RunBatchCommand(const CommandOptions& options, const MailNamespace& space,
                    const std::shared_ptr<MailFolder>& folder) {
    const std::vector<FolderToWalk> folders =
        FoldersToWalk(folder, options.run.folder, options.run.withSubfolders);
    if (options.dryRun)
        return DryRun(options, space, folders);
    // One folder alone that cannot be run refuses the command; in a tree,
    // such a folder is told and passed by, and the others go on.
    const bool alone = folders.size() == 1;
    int status = ExitDone;
    // Left empty until a folder passes its checks, so a command where every folder is refused
    // creates no run and no log.
    std::optional<ConsoleRun> run;
    for (const FolderToWalk& walked : folders) {
        // Checked once the folder is ours, so that nothing changes between
        // the check and the run.
        FolderLock lock(*walked.folder, walked.path);
        // The lock is tried, not waited for: a busy folder is reported and skipped.
        if (!lock.TryLock()) {
            PrintError(options.command, FolderBusyText(walked.path));
            status = alone ? ExitRefused : ExitNotAllHandled;
            continue;
        }
        if (!RunAllowed(options, space, walked)) {
            status = alone ? ExitRefused : ExitNotAllHandled;
            continue;
        }
        if (!run) {
            // An unwritable log refuses the whole command, even in a tree, before any folder has
            // changed.
            if (!LogUsable(options))
                return ExitRefused;
            run.emplace(options);
        }
        run->StartFolder(walked.path);
        ProcessAllAttachments(*run, walked.folder, walked.path);
        // Once the run is no longer active, the remaining folders are not started. Finish still
        // runs below.
        if (!run->ProcessingActive())
            break;
    }
    if (!run)
        return status;
    const int finished = run->Finish();
    // A result other than done from Finish takes precedence. Otherwise the status from the walk
    // stands, e.g. not-all-handled when one folder in a tree was busy.
    return finished == ExitDone ? status : finished;
}
