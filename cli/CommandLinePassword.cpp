/*
 * Gives the command line its password source, handing AskOnTerminal to RememberedElse as the way
 * to ask. AskOnTerminal reads one line from the controlling terminal with echo off. While echo is
 * off, the ending signals are caught so that the terminal's settings are put back before the
 * program ends. The earlier handlers return once the line is read. Without a terminal, the account
 * cannot be opened and the error names --pass-cmd.
 */
#include "CommandLinePassword.h"

#include "mailstore/MailStoreError.h"
#include "mailstore/imap/PasswordKeyring.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal as it was before its echo was turned off: a signal that
// ends the program meanwhile must not leave the user typing blind.
int PromptTerminal = -1;
termios EchoingTerminal;
constexpr std::array<int, 4> EndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Puts the saved settings back, then restores the signal's default action and raises the signal
// again, so the program ends as that signal would have ended it.
void RestoreEchoAndEnd(int signal) {
    ::tcsetattr(PromptTerminal, TCSAFLUSH, &EchoingTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

[[noreturn]] void NoTerminal(const ImapAccount& account) {
    throw MailStoreError(
        QStringLiteral("No password for %1, and no terminal to ask for one: give a command that "
                       "prints it with --pass-cmd, e.g. --pass-cmd \"pass show mail/%2\".")
            .arg(account.Name(), account.host));
}

// One line read from the terminal without echo; its newline is still shown.
QString AskOnTerminal(const ImapAccount& account) {
    // /dev/tty is the controlling terminal even when standard input and output are redirected;
    // O_NOCTTY keeps it from becoming one for a process that had none.
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        NoTerminal(account);
    termios echoing;
    if (::tcgetattr(terminal, &echoing) != 0) {
        ::close(terminal);
        NoTerminal(account);
    }
    // Both are set before any handler is installed, so a signal arriving at once still finds the
    // terminal and the settings to restore.
    PromptTerminal = terminal;
    EchoingTerminal = echoing;
    std::array<struct sigaction, EndingSignals.size()> before{};
    struct sigaction restoring {};
    restoring.sa_handler = &RestoreEchoAndEnd;
    // Each old action is kept in before at the same index, to be put back after the line is read.
    for (size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &restoring, &before[i]);
    termios quiet = echoing;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the newline, so the cursor moves on after the hidden password.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(terminal, TCSAFLUSH, &quiet);

    const QByteArray prompt = QStringLiteral("Password for %1: ").arg(account.Name()).toUtf8();
    QByteArray line;
    // Reading happens only when the whole prompt was written; a short write leaves the password
    // empty.
    if (::write(terminal, prompt.constData(), static_cast<size_t>(prompt.size())) ==
        prompt.size()) {
        char byte = 0;
        // The line is read byte by byte up to the newline; end of file or a read error also ends
        // it, keeping what was read so far.
        while (::read(terminal, &byte, 1) == 1 && byte != '\n')
            line += byte;
    }

    ::tcsetattr(terminal, TCSAFLUSH, &echoing);
    for (size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &before[i], nullptr);
    ::close(terminal);
    const QString password = QString::fromUtf8(line);
    // The bytes in line are overwritten with zeros; the returned QString holds its own decoded
    // copy.
    line.fill('\0');
    return password;
}

} // namespace

PasswordSource CommandLinePasswordSource() {
    return RememberedElse(&AskOnTerminal);
}
