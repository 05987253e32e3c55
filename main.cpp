#include "cli/CommandOptions.h"
#include "cli/RunCommand.h"
#include "mailstore/StoreOptions.h"
#include "mailstore/imap/ImapAccounts.h"
#include "shell/CommandLine.h"
#include "shell/ControlBuilder.h"
#include "shell/DesktopSeams.h"
#include "shell/ImapPassword.h"
#include "shell/WindowServerWait.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScopeGuard>
#include <cstdio>

namespace {

// Read before any application object exists, so that a usage error, --help
// and --version need no display.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Without a display Qt would abort with a message about platform plugins
// that tells the user nothing.
bool DisplayAvailable() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// The windows are laid out in fixed places for a narrow 8-point interface
// font; where Tahoma is missing, a condensed face keeps the captions whole.
// fontconfig answers every family with some face, so ask whether Tahoma
// itself is there.
void SetInterfaceFont() {
    const QString tahoma = QStringLiteral("Tahoma");
    QFont interfaceFont(QFontDatabase::hasFamily(tahoma) ? tahoma : QStringLiteral("DejaVu Sans"));
    if (interfaceFont.family() != tahoma)
        interfaceFont.setStretch(QFont::Condensed);
    interfaceFont.setPointSizeF(8.25);
    QApplication::setFont(interfaceFont);
}

} // namespace

int main(int argc, char** argv) {
    // save, delete, list and folders run without a window, for scripts and cron.
    if (argc > 1 && IsCommand(QString::fromLocal8Bit(argv[1])))
        return RunCommand(argc, argv);
    CommandLine commandLine;
    if (!commandLine.Parse(ArgumentsOf(argc, argv))) {
        std::fprintf(stderr, "quillmere: %s\nTry 'quillmere --help' for more information.\n",
                     qUtf8Printable(commandLine.UsageError()));
        return 2;
    }
    if (commandLine.HelpAsked()) {
        const QCoreApplication naming(argc, argv);
        const QString help = commandLine.HelpText();
        std::fputs(qUtf8Printable(help.endsWith('\n') ? help : help + '\n'), stdout);
        return 0;
    }
    if (commandLine.VersionAsked()) {
        std::printf("%s\n", qUtf8Printable(CommandLine::VersionText()));
        return 0;
    }
    const StoreOptions options = commandLine.Stores();
    for (const QString& note : StoreNameNotes(options))
        std::fprintf(stderr, "quillmere: %s\n", qUtf8Printable(note));

    if (!DisplayAvailable()) {
        std::fputs("quillmere: no display found (DISPLAY is not set); run it on a desktop or "
                   "under xvfb-run\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    SetInterfaceFont();
    UseClassicFace();
    if (!options.imap->HasPasswordSource())
        options.imap->SetPasswordSource(DesktopPasswordSource());
    options.imap->SetNotice([](const QString& text) { MsgBox(text); });
    frmMain window([options] { return OpenNamespace(options); });
    SetDialogParent(&window);
    // Clicks during a server wait count only in a run, where Cancel is the
    // one thing the user can do; the wait goes with the window.
    options.imap->SetServerWait(
        std::make_shared<WindowServerWait>([&window] { return window.ProcessingActive; }));
    const auto unhooked = qScopeGuard([&options] { options.imap->SetServerWait(nullptr); });
    if (!window.Form_Load())
        return 1;
    window.show();
    return QApplication::exec();
}
