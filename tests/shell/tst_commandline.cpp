/*
 * Runs the built program as a child process with every display-selecting variable removed from its
 * environment, then checks its exit code, standard output and standard error against one table row
 * per command line. A row's expected text only has to appear somewhere in its stream, while an
 * empty expectation demands that the stream be entirely empty. Answered requests exit with 0 and
 * refused command lines with 2. The duplicate-store row expects 1, because parsing succeeds and
 * the run then fails at the display.
 */
#include <QProcess>
#include <QtTest>

// The program itself, started as a user would from a terminal without any
// display: what it reads from its command line must not need one.
class tst_CommandLine : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // Version and help rows expect an empty standard error, so their answers must go to
        // standard output only.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Quillmere 2.10\n"
                                 << "";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--maildir <path>"
                              << "";
        QTest::newRow("short help") << QStringList{"-h"} << 0 << "--version"
                                    << "";
        // The unknown option follows a complete --maildir pair, so a valid option before it must
        // not hide the refusal.
        QTest::newRow("unknown option")
            << QStringList{"--maildir", "/m", "--bogus"} << 2 << ""
            << "quillmere: Unknown option 'bogus'.\nTry 'quillmere --help' for more information.\n";
        QTest::newRow("missing value") << QStringList{"--maildir"} << 2 << ""
                                       << "Missing value after '--maildir'.";
        QTest::newRow("wrong IMAP timeout")
            << QStringList{"--imap-timeout", "soon"} << 2 << ""
            << "quillmere: --imap-timeout soon is not a number of seconds from 1 to 3600.\n";
        QTest::newRow("stray argument") << QStringList{"/home/me/Mail"} << 2 << ""
                                        << "Unexpected argument '/home/me/Mail'.";
        // Qt's own window-system option must be refused like any other unknown option, with exit
        // 2, instead of being taken as a platform choice.
        QTest::newRow("Qt's window option") << QStringList{"-platform", "xcb"} << 2 << ""
                                            << "Unknown option 'platform'.";
        // The spaced and the '=' forms of --maildir name two folders with the same last part,
        // Mail; the second is expected to be reported as "Mail (2)" before the run stops for want
        // of a display.
        QTest::newRow("stores of one name")
            << QStringList{"--maildir", "/a/Mail", "--maildir=/b/Mail"} << 1 << ""
            << "the one at /b/Mail is named \"Mail (2)\".\nquillmere: no display found";
    }

    void answersWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With all three removed there is no display server and no platform plugin choice, so any
        // path that needs a GUI fails instead of opening a window.
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(display);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUILLMERE_PROGRAM_DIR "/quillmere"), arguments);
        // waitForFinished uses its default timeout, so a program that hangs fails here.
        QVERIFY(program.waitForFinished());
        const QString standardOutput = QString::fromUtf8(program.readAllStandardOutput());
        const QString standardError = QString::fromUtf8(program.readAllStandardError());
        // A crash gives CrashExit and fails here, before the exit code is compared.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        // An empty expectation means the stream must be empty, not merely lacking some text.
        if (out.isEmpty())
            QCOMPARE(standardOutput, QString());
        else
            QVERIFY2(standardOutput.contains(out), qPrintable(standardOutput));
        if (err.isEmpty())
            QCOMPARE(standardError, QString());
        else
            QVERIFY2(standardError.contains(err), qPrintable(standardError));
    }
};

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
