/*
 * Runs a user's password command and takes the first line it prints as the password. Any failure
 * throws MailStoreError without quoting the output.
 */
#include "PasswordCommand.h"

#include "mailstore/MailStoreError.h"

#include <QProcess>

QString RunPasswordCommand(const QString& command) {
    QProcess process;
    // Its questions (a GPG pin entry, say) reach the user; its errors go to
    // the terminal that started the program.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard input is forwarded so that a prompt the command shows can be answered. Standard
    // output stays captured, since only it carries the password.
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    // There is no timeout: the wait lasts as long as the command does, prompt included. A crash
    // counts as not run.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        throw MailStoreError(QStringLiteral("The password command could not be run."));
    if (process.exitCode() != 0)
        throw MailStoreError(
            QStringLiteral("The password command failed (exit code %1).").arg(process.exitCode()));
    QByteArray output = process.readAllStandardOutput();
    const qsizetype lineEnd = output.indexOf('\n');
    // Output without a newline is taken whole. A trailing CR is dropped so CRLF output works.
    QByteArray line = lineEnd < 0 ? output : output.left(lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    // The byte buffers are overwritten once the password has been copied out, so fewer copies stay
    // in memory.
    output.fill('\0');
    line.fill('\0');
    if (password.isEmpty())
        throw MailStoreError(QStringLiteral("The password command printed no password."));
    return password;
}
