/*
 * Reruns the current Qt Test case as the user nobody when the tests run as root. It copies the
 * test binary into a temporary home that it gives to nobody, and points HOME, TMPDIR and the XDG
 * folders there. It then starts the copy through setpriv with only this case's function:tag as
 * argument, waits for it, and looks in the merged output for a PASS line naming exactly this case.
 * Without root it returns nullopt and the caller runs the case itself.
 */
#include "AsNobody.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

std::optional<NobodyRun> RunAsNobodyWhenRoot() {
    if (::geteuid() != 0)
        return std::nullopt;
    NobodyRun run;
    const passwd* nobody = ::getpwnam("nobody");
    QTemporaryDir home;
    const QString program = home.filePath(QStringLiteral("test-program"));
    // Any failed step returns a result with passed false and a message, not nullopt, so the caller
    // fails the case instead of running it as root.
    if (!nobody || !home.isValid() ||
        !QFile::copy(QCoreApplication::applicationFilePath(), program) ||
        ::chown(QFile::encodeName(home.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
        run.output = "the case cannot be prepared for the user nobody";
        return run;
    }
    // The copy belongs to root, so nobody can run it only through the Other read and execute bits.
    QFile::setPermissions(program,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Qt Test runs just one row when given function:tag, e.g. function writeFails with tag
    // readonly becomes "writeFails:readonly".
    const QString testCase = QString::fromLatin1(QTest::currentTestFunction()) + ':' +
                             QString::fromLocal8Bit(QTest::currentDataTag());
    process.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                   QStringLiteral("--clear-groups"), QStringLiteral("--"), program, testCase});
    process.waitForFinished(-1);
    run.output = process.readAll();
    // The case must have run and passed there, not been left out or skipped.
    const QByteArray passed =
        "::" + QByteArray(QTest::currentTestFunction()) + '(' + QTest::currentDataTag() + ')';
    const QList<QByteArray> lines = run.output.split('\n');
    run.passed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                 std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
                     return line.startsWith("PASS   : ") && line.endsWith(passed);
                 });
    return run;
}
