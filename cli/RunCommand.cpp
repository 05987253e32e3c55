#include "RunCommand.h"

#include "BatchCommand.h"
#include "CommandLinePassword.h"
#include "CommandOptions.h"
#include "Console.h"
#include "ExitStatus.h"
#include "ListCommands.h"
#include "mailstore/FolderPath.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/imap/ImapAccounts.h"

#include <QCoreApplication>

namespace {

// The folder the command names, or nothing after saying why not.
std::shared_ptr<MailFolder> OpenFolder(const CommandOptions& options, MailNamespace& space) {
    try {
        return options.run.withSubfolders ? ResolveTreePath(space, options.run.folder)
                                          : ResolveFolderPath(space, options.run.folder);
    } catch (const MailStoreError& error) {
        PrintError(
            options.command,
            QStringLiteral("no mail folder %1 (%2)").arg(options.run.folder, error.description()));
        return nullptr;
    }
}

int Run(const CommandOptions& options) {
    for (const QString& note : StoreNameNotes(options.stores))
        PrintError(options.command, note);
    if (!options.stores.imap->HasPasswordSource())
        options.stores.imap->SetPasswordSource(CommandLinePasswordSource());
    // What the window shows in a message box (old copies left marked on a
    // server without UIDPLUS, say) goes to standard error.
    options.stores.imap->SetNotice(
        [command = options.command](const QString& text) { PrintError(command, text); });
    std::shared_ptr<MailNamespace> space;
    try {
        space = OpenNamespace(options.stores);
    } catch (const MailStoreError& error) {
        PrintError(options.command, error.description());
        return ExitRefused;
    }
    // A job that runs unattended does nothing while one of its stores is
    // missing: its folder paths may now lead somewhere else.
    if (!space->Unopened().isEmpty()) {
        PrintError(options.command, space->Unopened().join(QLatin1Char('\n')));
        return ExitRefused;
    }
    if (options.command == QLatin1String("folders"))
        return ListFolders(*space);
    const std::shared_ptr<MailFolder> folder = OpenFolder(options, *space);
    if (!folder)
        return ExitRefused;
    if (options.command == QLatin1String("list"))
        return ListAttachments(options, folder);
    return RunBatchCommand(options, *space, folder);
}

} // namespace

int RunCommand(int argc, char** argv) {
    // Core only: the commands run where there is no display.
    QCoreApplication application(argc, argv);
    int exitStatus = ExitDone;
    const auto options = ParseCommand(QCoreApplication::arguments(), exitStatus);
    return options ? Run(*options) : exitStatus;
}
