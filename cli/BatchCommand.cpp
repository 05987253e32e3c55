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

// What stops a save run before it starts: a save folder that is not there
// would fail every attachment, one inside a mail store would have the store
// read its files as messages, and a log that cannot be written would lose
// every record.
bool SaveTargetsUsable(const CommandOptions& options, const MailNamespace& space) {
    const QFileInfo folder(options.saveFolder);
    if (!folder.isDir()) {
        PrintError(options.command,
                   QStringLiteral("the folder %1 does not exist").arg(options.saveFolder));
        return false;
    }
    if (!folder.isWritable()) {
        PrintError(options.command,
                   QStringLiteral("the folder %1 cannot be written").arg(options.saveFolder));
        return false;
    }
    if (const QString store = StoreHolding(options.saveFolder, space); !store.isEmpty()) {
        PrintError(options.command,
                   QStringLiteral("the folder %1 lies inside the mail store %2, which would read "
                                  "the saved files as messages; choose a folder outside it")
                       .arg(options.saveFolder, store));
        return false;
    }
    if (!options.logFile.isEmpty() && !options.dryRun) {
        QFile log(options.logFile);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            PrintError(options.command, QStringLiteral("the log file %1 cannot be written: %2")
                                            .arg(options.logFile, log.errorString()));
            return false;
        }
    }
    return true;
}

QString MessageText(const QString& subject) {
    return QLatin1Char('"') + OneLine(subject) + QLatin1Char('"');
}

int DryRun(const CommandOptions& options, const std::shared_ptr<MailFolder>& folder) {
    ConsoleRun run(options);
    const bool saving = run.ProcessingMode() == 1;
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
                  .arg(counts.processed)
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
    if (options.command == QLatin1String("save") && !SaveTargetsUsable(options, space))
        return ExitRefused;
    if (options.dryRun)
        return DryRun(options, folder);

    FolderLock lock(*folder, options.folderPath);
    if (!lock.TryLock()) {
        PrintError(options.command, FolderBusyText(options.folderPath));
        return ExitRefused;
    }
    ConsoleRun run(options);
    ProcessAllAttachments(run, folder);
    return run.Finish();
}
