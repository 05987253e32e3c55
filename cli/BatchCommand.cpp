#include "BatchCommand.h"

#include "Console.h"
#include "ConsoleRun.h"
#include "ExitStatus.h"
#include "RunFigures.h"
#include "processing/FolderLock.h"
#include "processing/PlanAllAttachments.h"
#include "processing/ProcessAllAttachments.h"
#include "processing/RunPreChecks.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A log that cannot be written would lose every record. The check creates
// nothing: a run refused afterwards leaves no empty log behind.
bool LogUsable(const CommandOptions& options) {
    if (options.run.logFile.isEmpty())
        return true;
    const QFileInfo log(options.run.logFile);
    const bool writable = log.exists() ? log.isFile() && log.isWritable()
                                       : QFileInfo(log.absolutePath()).isWritable();
    if (!writable)
        PrintError(options.command,
                   QStringLiteral("the log file %1 cannot be written").arg(options.run.logFile));
    return writable;
}

// What the window refuses before its question, the command refuses too.
bool RunAllowed(const CommandOptions& options, const MailNamespace& space,
                const MailFolder& folder) {
    const QString refusal =
        RunRefusal(options.run.method, options.run.folder, folder, options.run.saveFolder, space);
    if (!refusal.isEmpty())
        PrintError(options.command, refusal);
    return refusal.isEmpty();
}

QString MessageText(const QString& subject) {
    return QLatin1Char('"') + OneLine(subject) + QLatin1Char('"');
}

int DryRun(const CommandOptions& options, const std::shared_ptr<MailFolder>& folder) {
    ConsoleRun run(options);
    const bool saving = options.run.method == RunMethod::SaveAll;
    int attachments = 0;
    qint64 bytes = 0;
    const RunCounts counts = PlanAllAttachments(run, folder, [&](const PlannedStep& step) {
        if (!step.leftBecause.isEmpty()) {
            PrintLine(QStringLiteral("leave %1: %2")
                          .arg(MessageText(step.subject), OneLine(step.leftBecause)));
            return;
        }
        ++attachments;
        bytes += step.size;
        PrintLine(saving ? QStringLiteral("save %1 -> %2")
                               .arg(MessageText(step.subject),
                                    OneLine(QFileInfo(step.savedPath).fileName()))
                         : QStringLiteral("delete %1 %2")
                               .arg(MessageText(step.subject), OneLine(step.fileName)));
    });
    PrintLine(QStringLiteral("dry run, nothing changed: %1 of %2 messages would change, %3 "
                             "attachments (%4) would be %5")
                  .arg(counts.changed)
                  .arg(counts.found)
                  .arg(attachments)
                  .arg(Megabytes(bytes),
                       saving ? QStringLiteral("saved and removed") : QStringLiteral("deleted")));
    for (const QString& line : counts.LeftAloneLines())
        PrintLine(line);
    return ExitDone;
}

} // namespace

int RunBatchCommand(const CommandOptions& options, const MailNamespace& space,
                    const std::shared_ptr<MailFolder>& folder) {
    if (options.dryRun)
        return RunAllowed(options, space, *folder) ? DryRun(options, folder) : ExitRefused;
    // Checked once the folder is ours, so that nothing changes between the
    // check and the run.
    FolderLock lock(*folder, options.run.folder);
    if (!lock.TryLock()) {
        PrintError(options.command, FolderBusyText(options.run.folder));
        return ExitRefused;
    }
    if (!RunAllowed(options, space, *folder) || !LogUsable(options))
        return ExitRefused;
    ConsoleRun run(options);
    ProcessAllAttachments(run, folder);
    return run.Finish();
}
