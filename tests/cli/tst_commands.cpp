/*
 * Tests the mail attachment program from outside, as a child process. Run starts it with no
 * display, no terminal, a private cache folder and an optional file-size limit, and gathers its
 * exit status, its standard output lines and its standard error into an Outcome. Before each test,
 * init builds a new maildir holding three messages in Store/.Work, two of them with attachments,
 * and a new, empty save folder, so each test starts from the same three attachments. Snapshot,
 * PlannedNames and WithoutMessageIds turn disk state and output into values that QCOMPARE can
 * check. IMAP tests start a server fixture, sometimes behind a TcpRelay that mutes or cuts the
 * link, then check what stayed on the server and what reached disk.
 */
#include "DovecotFixture.h"
#include "MaildirFixture.h"
#include "TcpRelay.h"
#include "mailstore/FolderPath.h"
#include "mailstore/StoreOptions.h"
#include "mailstore/imap/ImapAccount.h"
#include "mailstore/imap/ImapFolder.h"
#include "mailstore/imap/ImapSession.h"
#include "mailstore/imap/ImapTree.h"
#include "mailstore/maildir/MaildirJournal.h"
#include "processing/FolderLock.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

// What a finished run left behind. A default Outcome has exitStatus -1, which Run returns when the
// program did not end within a minute or was ended by a signal; no test expects -1, so such a run
// fails every check.
struct Outcome {
    int exitStatus = -1;
    QStringList out;
    QString err;
};

// Every file below root, relative to it, with its bytes and modification
// time: what a dry run must leave exactly as it was.
QMap<QString, QPair<QByteArray, qint64>> Snapshot(const QString& root) {
    // Keys are paths after the root's own length, so they keep their leading slash, as in
    // "/Store/.Work/cur/...". Folders are entries too, with empty bytes but their modification
    // time, so a file added to or removed from a folder also changes the map.
    QMap<QString, QPair<QByteArray, qint64>> files;
    // QDir::Hidden is needed because maildir subfolders such as .Work begin with a dot; without it
    // the walk would skip every message but those in Store itself.
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        QByteArray bytes;
        // Only files are read. A file that cannot be opened is recorded with empty bytes, so the
        // comparison still catches a change in its time.
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        files[info.filePath().mid(root.size())] = {bytes, info.lastModified().toMSecsSinceEpoch()};
    }
    return files;
}

// The final file names of a dry run's save lines, in order.
QStringList PlannedNames(const QStringList& lines) {
    // A dry-run line such as `save "Report" -> F) Store~Work S) Report  A)a (2).pdf` gives
    // everything after the arrow. The summary line does not begin with "save " and is passed by.
    QStringList names;
    for (const QString& line : lines) {
        const qsizetype arrow = line.indexOf(" -> ");
        // arrow > 0 demands text before the arrow; a line with no arrow gives -1 and is skipped.
        if (line.startsWith("save ") && arrow > 0)
            names << line.mid(arrow + 4);
    }
    return names;
}

// The lines of list without their last column, the message id.
QStringList WithoutMessageIds(const QStringList& lines) {
    // The message id is the last tab-separated column and differs from run to run, so it is
    // dropped before a comparison.
    QStringList kept;
    for (const QString& line : lines)
        kept << line.section('\t', 0, -2);
    return kept;
}

// No keyring answers: the test's accounts are never looked up in the
// desktop's own.
const QString NoKeyring = QStringLiteral("unix:path=/nonexistent/quillmere-test-bus");

// 5,000 computed bytes, not text. They make the larger a.pdf in init and the only attachment of
// some added messages. list reports their size as 5000, and a saved copy must match them byte for
// byte.
const QByteArray binary = [] {
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char((i * 7919) % 256);
    return bytes;
}();

} // namespace

// Each test function runs the built program against a maildir that init builds again before every
// test and every data row. m_cache lives as long as the test object, so all runs of every test
// share one cache folder unless a test changes XDG_CACHE_HOME for a while.
class tst_Commands : public QObject {
    Q_OBJECT

    QTemporaryDir m_cache;
    // Made again in each init; the assignment destroys the previous fixture.
    std::unique_ptr<MaildirFixture> m_mail;
    // Made again in each init; the old QTemporaryDir is destroyed and, by default, takes its
    // folder and what was saved there with it.
    std::unique_ptr<QTemporaryDir> m_saved;

    // The root given as --maildir. Its dot folders .Work and .Work.2020 appear to the program as
    // Store/Work and Store/Work/2020.
    QString Store() const { return m_mail->root() + "/Store"; }

    // Runs the program as cron does: no display, no terminal, standard error
    // a pipe.
    // fileSizeLimit, when given, is the largest file the program may write.
    Outcome Run(QStringList arguments, rlim_t fileSizeLimit = RLIM_INFINITY) const {
        // --maildir is added only when the caller gave none, so a data row can point it at a store
        // that does not exist.
        if (!arguments.contains("--maildir"))
            arguments << "--maildir" << Store();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With no display variables the program cannot reach a window system, as under a
        // scheduler.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        // The child gets the test's cache folder, so locks and downloads land where the test can
        // look.
        environment.insert("XDG_CACHE_HOME", m_cache.path());
        environment.remove("XDG_RUNTIME_DIR");
        // The bus address points at a path that does not exist, so no keyring is reached and no
        // desktop account is looked up.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", NoKeyring);
        process.setProcessEnvironment(environment);
        // The modifier runs in the child after fork and before exec, so it changes only the
        // program. setsid starts a new session with no controlling terminal, so the program cannot
        // ask for a password; anImapAccountWithoutPasswordCommandNeedsATerminal depends on this.
        process.setChildProcessModifier([fileSizeLimit] {
            ::setsid();
            // A write beyond the limit then fails with EFBIG instead of a signal.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are set alike. With the default RLIM_INFINITY there is no
            // limit; anAttachmentThatCannotBeSavedStaysAndTheRunEndsWithOne passes 2000 bytes.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(QUILLMERE_PROGRAM, arguments);
        // A program that hangs costs at most a minute and then yields the default Outcome, which
        // fails the test's checks.
        if (!process.waitForFinished(60000))
            return {};
        Outcome outcome;
        // A crash is an abnormal exit and counts as -1, so it can never pass for exit status 0, 1
        // or 2.
        outcome.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Output ends in a newline, so split leaves an empty last entry: "a\nb\n" gives ["a", "b",
        // ""].
        outcome.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
        // The empty last entry is removed, so "a\nb\n" gives ["a", "b"] and no output at all gives
        // an empty list, which the isEmpty checks need.
        if (outcome.out.constLast().isEmpty())
            outcome.out.removeLast();
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    // A file of the program's own in tmp/, as a crashed run leaves it or a
    // running one writes it: only a run that holds the folder may remove it.
    void LeaveAFileInTmp() const {
        // TmpName gives the name the program gives its own files in tmp/. Tests take their
        // Snapshot after making this file, so a command that does not hold the folder must leave
        // it there for the snapshots to stay equal.
        QFile left(m_mail->root() + "/Store/.Work/tmp/" + MaildirJournal::TmpName("1.left"));
        // Opening for writing creates the file empty; it is closed when `left` goes out of scope.
        QVERIFY(left.open(QIODevice::WriteOnly));
    }

    QStringList SavedFiles() const {
        // Files only, sorted by name, so a test compares the list against a sorted expectation,
        // with any log file written here included.
        return QDir(m_saved->path()).entryList(QDir::Files, QDir::Name);
    }

private slots:
    // The test process gets the same cache folder as the runs, so a FolderLock or OpenNamespace
    // made here uses that folder until a test switches it.
    void initTestCase() { qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8()); }

    // Three messages go into Store/.Work: Report, dated 2026-03-03 10:00, with two files both
    // named a.pdf, of 6 and 5000 bytes; Plain, with none; and Later, dated 2026-03-06 23:59, with
    // notes.txt of 7 bytes ("notes\r\n"). "S" is the maildir Seen flag.
    void init() {
        m_mail = std::make_unique<MaildirFixture>();
        m_mail->addFolder("Store");
        m_mail->addFolder("Store/.Work");
        m_mail->addFolder("Store/.Work.2020");
        // Without a Received: header a message was received when its file was written.
        m_mail->addMessage("Store/.Work",
                           MessageText("Report", "one", {{"a.pdf", "%PDF a"}, {"a.pdf", binary}}),
                           "S", QDateTime(QDate(2026, 3, 3), QTime(10, 0)));
        m_mail->addMessage("Store/.Work", MessageText("Plain", "no files"));
        m_mail->addMessage("Store/.Work", MessageText("Later", "two", {{"notes.txt", "notes\r\n"}}),
                           "S", QDateTime(QDate(2026, 3, 6), QTime(23, 59)));
        // A new, empty save folder for each test, outside the mail store.
        m_saved = std::make_unique<QTemporaryDir>();
    }

    void foldersListsEveryFolderPath() {
        const Outcome outcome = Run({"folders"});
        QCOMPARE(outcome.err, QString());
        QCOMPARE(outcome.exitStatus, 0);
        // Messages in the store root appear as Store/Inbox, and dot folders as slash paths.
        QCOMPARE(outcome.out, (QStringList{"Store/Inbox", "Store/Work", "Store/Work/2020"}));
    }

    // The sizes are 6 and 5000 for the two a.pdf and 7 for notes.txt. Both bounds are inclusive
    // days: --thru 2026-03-06 still takes Later at 23:59 that day, and --from 2026-03-04 leaves
    // out both files of 03-03.
    void listShowsEachAttachmentWithinTheDates_data() {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("lines");
        const QString first = "2026-03-03\t6\tReport\ta.pdf";
        const QString second = "2026-03-03\t5000\tReport\ta.pdf";
        const QString third = "2026-03-06\t7\tLater\tnotes.txt";
        QTest::newRow("all") << QStringList{} << QStringList{first, second, third};
        QTest::newRow("both bounds included")
            << QStringList{"--from", "2026-03-03", "--thru", "2026-03-06"}
            << QStringList{first, second, third};
        QTest::newRow("from only") << QStringList{"--from", "2026-03-04"} << QStringList{third};
        QTest::newRow("thru only")
            << QStringList{"--thru", "2026-03-05"} << QStringList{first, second};
    }

    // Besides its lines, list must leave the store untouched, tmp/ file included.
    void listShowsEachAttachmentWithinTheDates() {
        QFETCH(QStringList, dates);
        QFETCH(QStringList, lines);
        LeaveAFileInTmp();
        const auto before = Snapshot(m_mail->root());
        const Outcome outcome = Run(QStringList{"list", "Store/Work"} + dates);
        QCOMPARE(outcome.err, QString());
        QCOMPARE(outcome.exitStatus, 0);
        QCOMPARE(WithoutMessageIds(outcome.out), lines);
        for (const QString& line : outcome.out)
            QVERIFY2(line.endsWith("@example.org"), qPrintable(line));
        QCOMPARE(Snapshot(m_mail->root()), before);
    }

    void aDryRunChangesNothingAndNamesWhatTheRunThenWrites() {
        // Clashes with a file already there and between the two a.pdf.
        QFile clash(m_saved->path() + "/F) Store~Work S) Report  A)a.pdf");
        QVERIFY(clash.open(QIODevice::WriteOnly));
        clash.close();
        LeaveAFileInTmp();
        const QStringList save{"save", "Store/Work", "--to", m_saved->path()};
        const auto mailBefore = Snapshot(m_mail->root());
        const auto savedBefore = Snapshot(m_saved->path());

        const Outcome dry = Run(save + QStringList{"--dry-run"});
        QCOMPARE(dry.err, QString());
        QCOMPARE(dry.exitStatus, 0);
        QCOMPARE(Snapshot(m_mail->root()), mailBefore);
        QCOMPARE(Snapshot(m_saved->path()), savedBefore);
        // Both snapshots are unchanged, so the names come only from the dry run's output.
        const QStringList planned = PlannedNames(dry.out);
        QCOMPARE(planned, (QStringList{"F) Store~Work S) Report  A)a (2).pdf",
                                       "F) Store~Work S) Report  A)a (3).pdf",
                                       "F) Store~Work S) Later  A)notes.txt"}));
        QCOMPARE(dry.out.first(), "save \"Report\" -> " + planned.first());
        // "2 of 3": Plain has no attachment, so only Report and Later would change.
        QVERIFY2(dry.out.last().startsWith("dry run, nothing changed: 2 of 3 messages"),
                 qPrintable(dry.out.last()));

        const Outcome real = Run(save);
        QCOMPARE(real.err, QString());
        QCOMPARE(real.exitStatus, 0);
        // The real run must write exactly the planned names next to the file that was there
        // already; sorting matches SavedFiles' order.
        QStringList expected = planned;
        expected << "F) Store~Work S) Report  A)a.pdf";
        expected.sort();
        QCOMPARE(SavedFiles(), expected);
        // planned[1] is "a (3).pdf" and must hold the 5000 bytes, which proves the second a.pdf
        // kept the place the plan gave it.
        QFile second(m_saved->path() + "/" + planned[1]);
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), binary);
        // Sizes this small show as 0.0 MB. The third line is taken from the output itself, so any
        // content there passes.
        QCOMPARE(real.out, (QStringList{"Store/Work: 3 of 3 messages checked, 2 changed",
                                        "3 attachments saved (0.0 MB), 3 removed from their "
                                        "messages (0.0 MB)",
                                        real.out.value(2)}));
        // After a save every attachment has left its message, so list finds none.
        QVERIFY(Run({"list", "Store/Work"}).out.isEmpty());
    }

    void deleteRemovesAndItsDryRunSaysWhat() {
        const Outcome dry = Run({"delete", "Store/Work", "--from", "2026-03-04", "--dry-run"});
        QCOMPARE(dry.exitStatus, 0);
        // --from 2026-03-04 leaves only Later's notes.txt.
        QCOMPARE(dry.out.first(), QString("delete \"Later\" notes.txt"));

        const Outcome real = Run({"delete", "Store/Work", "--from", "2026-03-04"});
        QCOMPARE(real.err, QString());
        QCOMPARE(real.exitStatus, 0);
        QCOMPARE(real.out.value(1), QString("1 attachments deleted (0.0 MB)"));
        // Only the two a.pdf of 2026-03-03 remain.
        QCOMPARE(Run({"list", "Store/Work"}).out.size(), 2);
    }

    // Every row expects a refusal before any work. "<saved>" and "<store>" stand for paths that
    // exist only while the test runs and are replaced in the test function.
    void refusalsSayWhyInOneLineAndChangeNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("no --to") << QStringList{"save", "Store/Work"} << "no --to DIR given";
        QTest::newRow("no real day") << QStringList{"delete", "Store/Work", "--from", "2026-02-30"}
                                     << "--from 2026-02-30 is not a real day";
        QTest::newRow("no day at all") << QStringList{"delete", "Store/Work", "--thru", "March"}
                                       << "--thru March is not a day of the form YYYY-MM-DD";
        // The closing slash does not make a file into a folder.
        QTest::newRow("a file as save folder")
            << QStringList{"save", "Store/Work", "--to", "/etc/passwd/"}
            << "it is a file, not a folder";
        QTest::newRow("dates the wrong way round")
            << QStringList{"delete", "Store/Work", "--from", "2026-03-06", "--thru", "2026-03-01"}
            << "--from 2026-03-06 is after --thru 2026-03-01";
        QTest::newRow("unknown folder")
            << QStringList{"delete", "Store/Nowhere"} << "no mail folder Store/Nowhere";
        QTest::newRow("no folder") << QStringList{"list"} << "no mail folder given";
        QTest::newRow("unknown option")
            << QStringList{"delete", "Store/Work", "--force"} << "Unknown option 'force'";
        QTest::newRow("save folder missing")
            << QStringList{"save", "Store/Work", "--to", "/nonexistent/quillmere"}
            << "The file folder /nonexistent/quillmere cannot take the attachments: it does not "
               "exist. Nothing was changed.";
        // The log folder does not exist, so the run refuses to start rather than save without a
        // record.
        QTest::newRow("log cannot be written")
            << QStringList{"save", "Store/Work", "--to", "<saved>", "--log", "/nonexistent/l.txt"}
            << "the log file /nonexistent/l.txt cannot be written";
        QTest::newRow("save folder inside the store")
            << QStringList{"save", "Store/Work", "--to", "<store>/.Work/cur"}
            << "lies inside the mail store Store";
        // ".." is resolved before the check, so a path that returns into the store is refused too.
        QTest::newRow("save folder is the store, reached through ..")
            << QStringList{"save", "Store/Work", "--to", "<store>/.Work/../"}
            << "lies inside the mail store Store";
        QTest::newRow("store missing")
            << QStringList{"folders", "--maildir", "/nonexistent/Mail"} << "does not exist";
        QTest::newRow("size without a number")
            << QStringList{"list", "Store/Work", "--larger-than", "MB"}
            << "--larger-than MB is no size such as 500k, 1M or 2G";
        QTest::newRow("age without a unit")
            << QStringList{"delete", "Store/Work", "--older-than", "90"}
            << "--older-than 90 is no age such as 90d, 6m or 2y";
        // Absolute and relative day bounds cannot be mixed, and the check comes before the save
        // folder is used.
        QTest::newRow("relative and absolute days")
            << QStringList{"save",   "Store/Work", "--to",         "<saved>",
                           "--from", "2026-01-01", "--newer-than", "2y"}
            << "--from and --thru cannot be combined with --older-than or --newer-than";
        QTest::newRow("IMAP timeout of no time")
            << QStringList{"folders", "--imap-timeout", "0"}
            << "--imap-timeout 0 is not a number of seconds from 1 to 3600";
    }

    // Each refusal exits 2, prints nothing on standard output and writes exactly one line to
    // standard error, prefixed with the program's name and the command, then a space.
    void refusalsSayWhyInOneLineAndChangeNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        arguments.replaceInStrings("<saved>", m_saved->path());
        arguments.replaceInStrings("<store>", Store());
        // The store must be left as it was and the save folder empty.
        const auto before = Snapshot(m_mail->root());
        const Outcome outcome = Run(arguments);
        QCOMPARE(outcome.exitStatus, 2);
        QVERIFY(outcome.out.isEmpty());
        QCOMPARE(outcome.err.count('\n'), 1);
        QVERIFY2(outcome.err.startsWith("quillmere " + arguments.first() + ": "),
                 qPrintable(outcome.err));
        QVERIFY2(outcome.err.contains(error), qPrintable(outcome.err));
        QCOMPARE(Snapshot(m_mail->root()), before);
        QVERIFY(SavedFiles().isEmpty());
    }

    // "~" stands for the home folder in --to and --log as in --maildir, and
    // a folder path may end in "/".
    void homeAndAClosingSlashAreTakenAsAShellWould() {
        // The save folder stands in as the home folder, so what "~" reaches is removed with it.
        const QString home = m_saved->path();
        QDir(home).mkpath("Saved");
        const QByteArray realHome = qgetenv("HOME");
        // HOME is changed in this process because Run copies the system environment into the
        // child; it is put back at once so later tests see the real one.
        qputenv("HOME", home.toUtf8());
        const Outcome outcome =
            Run({"save", "Store/Work/", "--to", "~/Saved", "--log", "~/saves.txt"});
        qputenv("HOME", realHome);
        QCOMPARE(outcome.exitStatus, 0);
        const QStringList saved = QDir(home + "/Saved").entryList(QDir::Files);
        // All three attachments of Store/Work were saved under ~/Saved, so "~" and the closing
        // slash were both understood.
        QCOMPARE(saved.size(), 3);
        QVERIFY2(saved.first().startsWith("F) Store~Work S) "), qPrintable(saved.first()));
        QVERIFY(QFile::exists(home + "/saves.txt"));
    }

    // The same filters choose for list, the dry run and the run.
    void filtersChooseTheSameAttachmentsEverywhere() {
        // Only the 5000-byte a.pdf passes both filters: notes.txt matches .txt and the 6-byte
        // a.pdf is a PDF, but both are under 4k.
        const QStringList filters{"--type", "application/*,.txt", "--larger-than", "4k"};
        const Outcome list = Run(QStringList{"list", "Store/Work"} + filters);
        QCOMPARE(list.exitStatus, 0);
        QCOMPARE(WithoutMessageIds(list.out), QStringList{"2026-03-03\t5000\tReport\ta.pdf"});
        const QStringList save =
            QStringList{"save", "Store/Work", "--to", m_saved->path()} + filters;
        const Outcome dry = Run(save + QStringList{"--dry-run"});
        // With no clash the one chosen file keeps its plain name "a.pdf".
        QCOMPARE(PlannedNames(dry.out), QStringList{"F) Store~Work S) Report  A)a.pdf"});
        QVERIFY2(dry.out.last().startsWith("dry run, nothing changed: 1 of 3 messages would "
                                           "change, 1 attachments"),
                 qPrintable(dry.out.last()));
        QCOMPARE(Run(save).exitStatus, 0);
        // The run writes exactly what the dry run planned.
        QCOMPARE(SavedFiles(), PlannedNames(dry.out));
        // The two small attachments the filters skipped are still in their messages.
        QCOMPARE(WithoutMessageIds(Run({"list", "Store/Work"}).out),
                 (QStringList{"2026-03-03\t6\tReport\ta.pdf", "2026-03-06\t7\tLater\tnotes.txt"}));
    }

    // --note leaves a note in each attachment's place, and the next list
    // finds no attachment in them.
    void deleteWithNotesLeavesThemInPlace() {
        // --note puts a note where each of the three attachments stood.
        const Outcome outcome = Run({"delete", "Store/Work", "--note"});
        QCOMPARE(outcome.exitStatus, 0);
        QVERIFY(Run({"list", "Store/Work"}).out.isEmpty());
        QByteArray all;
        for (const QFileInfo& file :
             QDir(Store() + "/.Work/cur").entryInfoList(QDir::Files, QDir::Name)) {
            QFile message(file.filePath());
            QVERIFY(message.open(QIODevice::ReadOnly));
            all += message.readAll();
        }
        // Three notes across all messages in cur/, two of them naming a.pdf, both in Report.
        QCOMPARE(all.count("removed and deleted by Quillmere"), 3);
        QCOMPARE(all.count("X-Quillmere-Removed: a.pdf"), 2);
    }

    // With --json every line is one object: each attachment with its
    // message and what became of it, then each folder's counts; the dry run
    // names the same files as the run.
    void jsonLinesDescribeEachAttachmentAndFolder() {
        // An empty list comes back if any line is not a JSON object, so the size checks fail on
        // output that mixes in plain text.
        const auto records = [](const Outcome& outcome) {
            QList<QJsonObject> objects;
            for (const QString& line : outcome.out) {
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
                if (error.error != QJsonParseError::NoError || !document.isObject())
                    return QList<QJsonObject>();
                objects << document.object();
            }
            return objects;
        };
        const QList<QJsonObject> listed = records(Run({"list", "Store/Work", "--json"}));
        // Three attachment records come in list order, then one folder record; index 1 is the
        // 5000-byte a.pdf.
        QCOMPARE(listed.size(), 4);
        QCOMPARE(listed[1]["file_name"].toString(), "a.pdf");
        QCOMPARE(listed[1]["size"].toInteger(), 5000);
        QCOMPARE(listed[1]["type"].toString(), "application/octet-stream");
        QCOMPARE(listed[1]["subject"].toString(), "Report");
        QCOMPARE(listed[1]["sender"].toString(), "ann@example.org");
        QVERIFY(listed[1]["message_id"].toString().endsWith("@example.org"));
        QVERIFY(listed[1]["file"].toString().contains("/.Work/cur/"));
        QCOMPARE(listed[3]["record"].toString(), "folder");
        QCOMPARE(listed[3]["found"].toInt(), 3);

        const QStringList save{"save", "Store/Work", "--to", m_saved->path(), "--json"};
        const QList<QJsonObject> planned = records(Run(save + QStringList{"--dry-run"}));
        const Outcome real = Run(save);
        QCOMPARE(real.exitStatus, 0);
        const QList<QJsonObject> done = records(real);
        // Again three attachment records and one folder record.
        QCOMPARE(planned.size(), 4);
        QCOMPARE(done.size(), 4);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(planned[i]["action"].toString(), "would save");
            QCOMPARE(done[i]["action"].toString(), "saved");
            // The run writes each file to the exact path the dry run named, and the file exists.
            QCOMPARE(done[i]["saved_path"], planned[i]["saved_path"]);
            QVERIFY(QFile::exists(done[i]["saved_path"].toString()));
        }
        QCOMPARE(done[3]["record"].toString(), "folder");
        // Two messages changed; Plain has no attachment.
        QCOMPARE(done[3]["changed"].toInt(), 2);
    }

    // A tree run walks the folder and every folder below it, each named by
    // its own path, and passes trash by; a folder held by another run is
    // told and passed by while the rest go on.
    void aTreeRunTakesEveryFolderButTrash() {
        // Trash must be passed by, .Work.2021 is the folder the lock will hold, and the root
        // message shows as Store/Inbox.
        m_mail->addFolder("Store/.Trash");
        m_mail->addMessage("Store/.Trash", MessageText("Binned", "x", {{"old.pdf", "%PDF old"}}));
        m_mail->addMessage("Store/.Work.2020",
                           MessageText("Archived", "x", {{"old.zip", "PK old"}}));
        m_mail->addFolder("Store/.Work.2021");
        m_mail->addMessage("Store/.Work.2021", MessageText("Busy", "x", {{"busy.pdf", "%PDF b"}}));
        m_mail->addMessage("Store", MessageText("Inbox", "x", {{"in.pdf", "%PDF in"}}));

        const Outcome list = Run({"list", "Store", "--recursive"});
        QCOMPARE(list.exitStatus, 0);
        QStringList folders;
        for (const QString& line : list.out)
            folders << line.section('\t', -2, -2);
        folders.removeDuplicates();
        QCOMPARE(folders,
                 (QStringList{"Store/Inbox", "Store/Work", "Store/Work/2020", "Store/Work/2021"}));

        // The lock is taken in this process under another cache folder, so only a lock on the
        // folder itself can stop the run; the variable is put back before the run.
        QTemporaryDir otherCache;
        qputenv("XDG_CACHE_HOME", otherCache.path().toUtf8());
        const auto space = OpenNamespace(StoreOptions{{Store()}});
        FolderLock held(*ResolveFolderPath(*space, "Store/Work/2021"), "Store/Work/2021");
        QVERIFY(held.TryLock());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        const Outcome run = Run({"save", "Store/Work", "--recursive", "--to", m_saved->path()});
        // Exit 1, not 2: the busy folder is told and passed by while the others are done.
        QCOMPARE(run.exitStatus, 1);
        QVERIFY2(run.err.contains(FolderBusyText("Store/Work/2021")), qPrintable(run.err));
        // Work's three files, "a (2).pdf" for the second a.pdf, and 2020's old.zip; Store/Inbox
        // lies outside Store/Work and is not saved.
        QCOMPARE(SavedFiles(), (QStringList{"F) Store~Work S) Later  A)notes.txt",
                                            "F) Store~Work S) Report  A)a (2).pdf",
                                            "F) Store~Work S) Report  A)a.pdf",
                                            "F) Store~Work~2020 S) Archived  A)old.zip"}));
        QVERIFY2(run.out.contains("Store/Work/2020: 1 of 1 messages checked, 1 changed"),
                 qPrintable(run.out.join('\n')));
        // "2 folders" counts Work and Work/2020: 3 + 1 = 4 messages, of which Report, Later and
        // Archived changed; the held folder is left out.
        QVERIFY2(run.out.contains("2 folders: 4 of 4 messages checked, 3 changed"),
                 qPrintable(run.out.join('\n')));
        const QStringList left = Run({"list", "Store", "--recursive"}).out;
        // Left are busy.pdf in the held folder and in.pdf in the inbox.
        QCOMPARE(left.size(), 2);
        QVERIFY(left.filter("busy.pdf").size() == 1 && left.filter("in.pdf").size() == 1);
        // Trash is skipped only by a tree walk; named on its own it is listed, and its attachment
        // is still there.
        QCOMPARE(Run({"list", "Store/Trash"}).out.size(), 1);
    }

    // Mail the user threw away or sealed is no failure: counted, exit 0.
    void mailLeftAloneOnPurposeIsCountedNotFailed() {
        // "ST" adds the maildir Trashed flag to Seen, which the program counts as marked deleted.
        m_mail->addMessage("Store/.Work", MessageText("Binned", "x", {{"old.pdf", "%PDF old"}}),
                           "ST");
        // A multipart/signed message with a PDF inside; the program must leave it as it was.
        m_mail->addMessage(
            "Store/.Work",
            "From: a@example.org\nSubject: Signed\nMIME-Version: 1.0\n"
            "Content-Type: multipart/signed; protocol=\"application/pgp-signature\"; "
            "boundary=s\n\n--s\nContent-Type: multipart/mixed; boundary=m\n\n"
            "--m\nContent-Type: text/plain\n\ntext\n--m\nContent-Type: "
            "application/pdf; name=in.pdf\n\n%PDF\n--m--\n\n--s\nContent-Type: "
            "application/pgp-signature; name=signature.asc\n\nsig\n--s--\n");
        const QStringList leftAlone{"1 signed or encrypted message left as it was",
                                    "1 message marked deleted was skipped"};
        const QStringList save{"save", "Store/Work", "--to", m_saved->path()};

        const Outcome list = Run({"list", "Store/Work"});
        QCOMPARE(list.exitStatus, 0);
        // Only the three attachments of init are listed; the two notices go to standard error,
        // each with the program's prefix.
        QCOMPARE(list.out.size(), 3);
        QCOMPARE(list.err, "quillmere list: " + leftAlone.join("\nquillmere list: ") + "\n");
        const Outcome dry = Run(save + QStringList{"--dry-run"});
        QCOMPARE(dry.exitStatus, 0);
        // In the dry run the notices are the last two lines of standard output.
        QCOMPARE(dry.out.mid(dry.out.size() - 2), leftAlone);
        const Outcome real = Run(save);
        QCOMPARE(real.err, QString());
        QCOMPARE(real.exitStatus, 0);
        // In the real run they follow the folder line and the totals line, and standard error
        // stays empty because nothing failed.
        QCOMPARE(real.out.mid(2, 2), leftAlone);
        QCOMPARE(SavedFiles().size(), 3);
    }

    // More files than a message stages at once: every one is counted and
    // logged.
    void aMessageOfManyAttachmentsCountsAndLogsEveryFile() {
        QList<QPair<QString, QByteArray>> many;
        // 140 files of a few bytes each; with init's three that makes 143 attachments in
        // Store/Work.
        for (int i = 0; i < 140; ++i)
            many.append({QString("part%1.txt").arg(i), QByteArray::number(i)});
        m_mail->addMessage("Store/.Work", MessageText("Many", "parts", many));
        const QString log = m_saved->path() + "/saves.txt";
        const Outcome outcome = Run({"save", "Store/Work", "--to", m_saved->path(), "--log", log});
        QCOMPARE(outcome.exitStatus, 0);
        QVERIFY2(outcome.out.value(1).startsWith("143 attachments saved"),
                 qPrintable(outcome.out.value(1)));
        QFile records(log);
        QVERIFY(records.open(QIODevice::ReadOnly));
        // The log has one CRLF-ended line for each attachment: 143.
        QCOMPARE(records.readAll().count("\r\n"), 143);
        // 143 saved files plus the log itself, which was written into the save folder: 144.
        QCOMPARE(SavedFiles().size(), 144);
    }

    // A file in the folder that is no message is told by every command.
    void aMessageThatCannotBeReadIsToldByEveryCommand() {
        // With no header it cannot be read as a message.
        m_mail->addMessage("Store/.Work", "no header at all, only text\n");
        const QStringList save{"save", "Store/Work", "--to", m_saved->path()};
        for (const QStringList& arguments :
             {QStringList{"list", "Store/Work"}, save, QStringList{"delete", "Store/Work"}}) {
            const Outcome outcome = Run(arguments);
            // Every command reports it and ends with 1, not 2: the run went on with the rest.
            QCOMPARE(outcome.exitStatus, 1);
            QVERIFY2(outcome.err.contains("is not a mail message"), qPrintable(outcome.err));
        }
        // A dry run tells it on standard output, with its report.
        const Outcome dry = Run(save + QStringList{"--dry-run"});
        QVERIFY2(dry.out.join('\n').contains("is not a mail message"),
                 qPrintable(dry.out.join('\n')));
    }

    void anAttachmentThatCannotBeSavedStaysAndTheRunEndsWithOne() {
        // Store/Work now holds four messages: Report, Plain, Later and Big.
        m_mail->addMessage("Store/.Work", MessageText("Big", "only", {{"big.bin", binary}}));
        // The 5,000-byte attachments cannot be written whole, nor a message
        // that keeps one; the small ones can. Only a message whose change is
        // on disk is counted as changed.
        const Outcome outcome = Run({"save", "Store/Work", "--to", m_saved->path()}, 2000);
        // With a 2000-byte limit the two 5000-byte attachments, Report's and Big's, are the two
        // that fail. Only Later changes, so the run checks 4 and changes 1.
        QCOMPARE(outcome.exitStatus, 1);
        QCOMPARE(outcome.out.value(0), QString("Store/Work: 4 of 4 messages checked, 1 changed"));
        QVERIFY2(outcome.err.startsWith("quillmere save: 2 attachments could not be saved"),
                 qPrintable(outcome.err));
        // Report keeps its large a.pdf, since the message could not be rewritten without it.
        QVERIFY(WithoutMessageIds(Run({"list", "Store/Work"}).out)
                    .contains("2026-03-03\t5000\tReport\ta.pdf"));
    }

    // The holder has a cache folder of its own, as cron or another user
    // would: the lock is on the folder itself. The refused run leaves no
    // empty log either.
    void aFolderHeldByAnotherRunIsRefused() {
        // The holder's cache differs from the run's, as in aTreeRunTakesEveryFolderButTrash; the
        // variable is put back before Run.
        QTemporaryDir otherCache;
        qputenv("XDG_CACHE_HOME", otherCache.path().toUtf8());
        const auto space = OpenNamespace(StoreOptions{{Store()}});
        FolderLock held(*ResolveFolderPath(*space, "Store/Work"), "Store/Work");
        QVERIFY(held.TryLock());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        const auto before = Snapshot(m_mail->root());
        const QString log = m_saved->path() + "/saves.txt";
        const Outcome outcome = Run({"save", "Store/Work", "--to", m_saved->path(), "--log", log});
        // Exit 2: the only folder asked for is held, so nothing is done.
        QCOMPARE(outcome.exitStatus, 2);
        // Exactly one line, and SavedFiles being empty shows that no log file was made either.
        QCOMPARE(outcome.err, "quillmere save: " + FolderBusyText("Store/Work") + "\n");
        QCOMPARE(Snapshot(m_mail->root()), before);
        QVERIFY(SavedFiles().isEmpty());
    }

    // What the window refuses before its question, the command refuses
    // before it saves a file.
    void aMailFolderThatCannotBeChangedIsRefusedFirst() {
        // /dev/shm is a RAM file system on Linux, so a tmp/ that is a symbolic link to it sits on
        // another file system than cur/.
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/quillmere-XXXXXX"));
        QVERIFY(elsewhere.isValid());
        const QString tmp = Store() + "/.Work/tmp";
        // tmp/ is replaced by the link.
        QVERIFY(QDir(tmp).removeRecursively());
        QVERIFY(QFile::link(elsewhere.path(), tmp));
        const Outcome outcome = Run({"save", "Store/Work", "--to", m_saved->path()});
        // Refused with 2 before any file is saved, and all three attachments stay listed.
        QCOMPARE(outcome.exitStatus, 2);
        QVERIFY2(outcome.err.contains("its tmp/ is on another file system"),
                 qPrintable(outcome.err));
        QVERIFY(SavedFiles().isEmpty());
        QCOMPARE(Run({"list", "Store/Work"}).out.size(), 3);
    }

    // Each stop signal ends the run after the message under work: every
    // message is there once, with or without its attachment.
    void aStopSignalEndsTheRunAfterTheMessageUnderWork_data() {
        // SIGHUP stands for a closed terminal, as its row name says.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP, a closed terminal") << SIGHUP;
    }

    void aStopSignalEndsTheRunAfterTheMessageUnderWork() {
        // A thousand more messages, each with a 5000-byte attachment, so the run takes long enough
        // to be stopped partway.
        QFETCH(int, signal);
        for (int i = 0; i < 1000; ++i)
            m_mail->addMessage("Store/.Work",
                               MessageText(QString("Many %1").arg(i), "x", {{"m.bin", binary}}));
        // A QProcess of its own rather than Run, which blocks until the program ends; the signal
        // must arrive while it works.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CACHE_HOME", m_cache.path());
        process.setProcessEnvironment(environment);
        process.start(QUILLMERE_PROGRAM,
                      {"save", "Store/Work", "--to", m_saved->path(), "--maildir", Store()});
        QVERIFY(process.waitForStarted());
        QDeadlineTimer started(20000);
        // Waits until at least two files are saved, so the run is known to be under way, or for 20
        // seconds at most, or until the program has ended. The signal is sent in every case.
        while (SavedFiles().size() < 2 && !started.hasExpired() &&
               process.state() == QProcess::Running)
            QThread::msleep(1);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(60000));
        // Exit 1, and standard error must say that the stop was asked for.
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(process.readAllStandardError().contains("stopped when asked"),
                 "the run was not stopped");
        // 3 + 1000 = 1003 message files: none lost and none doubled by the stop.
        QCOMPARE(QDir(Store() + "/.Work/cur").entryList(QDir::Files).size(), 1003);
    }

    void anImapAccountWithoutPasswordCommandNeedsATerminal() {
        DovecotFixture server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        // Run gives the program no terminal, and there is no --pass-cmd, so it has no way to get a
        // password.
        const Outcome outcome = Run({"folders", "--imap", server.url()});
        QCOMPARE(outcome.exitStatus, 2);
        QVERIFY2(outcome.err.contains("no terminal") && outcome.err.contains("--pass-cmd"),
                 qPrintable(outcome.err));
        // It fails with 2 before listing any folder.
        QCOMPARE(outcome.out, QStringList());
    }

    // A run through another address of the account, with a cache folder of
    // its own, still sees the folder held.
    void anImapFolderHeldThroughAnotherAddressIsRefused() {
        DovecotFixture server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        server.append("INBOX", MessageText("one", "b", {{"a.pdf", "%PDF a"}}));
        // The test opens the account in its own process, with the fixture's password, as a tree
        // named "held", and locks its Inbox.
        const auto session =
            std::make_shared<ImapSession>(ParseImapUrl(server.url()), [](const ImapAccount&) {
                return DovecotFixture::password();
            });
        const auto inbox = OpenImapTree(session, "held")->Folders()->Item("Inbox");
        FolderLock held(*inbox, "held/Inbox");
        QVERIFY(held.TryLock());
        // The relay gives the run another address for the same account, on another port.
        TcpRelay relay(server.port());
        QVERIFY(relay.start());
        const Outcome outcome = Run({"delete", "alice@127.0.0.1/Inbox", "--imap", relay.url(),
                                     "--pass-cmd", "echo secret"});
        QCOMPARE(outcome.exitStatus, 2);
        QVERIFY2(outcome.err.contains(FolderBusyText("alice@127.0.0.1/Inbox")),
                 qPrintable(outcome.err));
        // The refused delete left the message on the server.
        QCOMPARE(server.messages("INBOX").size(), 1);
    }

    // An IMAP message is named by its UID, and a whole account walks every
    // mailbox but what the server marks as trash.
    void anImapAccountListsByUidAcrossItsTree() {
        DovecotFixture server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        // The run must list only Inbox, so the message in Bin is left out.
        server.createMailbox("Bin");
        server.append("INBOX", MessageText("one", "b", {{"a.pdf", "%PDF a"}}));
        server.append("Bin", MessageText("gone", "b", {{"b.pdf", "%PDF b"}}));
        const Outcome outcome = Run({"list", "alice@127.0.0.1", "--recursive", "--json", "--imap",
                                     server.url(), "--pass-cmd", "echo secret"});
        QCOMPARE(outcome.exitStatus, 0);
        QStringList attachments;
        for (const QString& line : outcome.out) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            if (object["record"].toString() != "attachment")
                continue;
            attachments << object["folder"].toString() + ": " + object["file_name"].toString();
            // Each attachment record carries its message's UID, here 1, the first message of its
            // mailbox, and no "file" path, since an IMAP message has none.
            QCOMPARE(object["uid"].toInt(), 1);
            QVERIFY(!object.contains("file"));
        }
        QCOMPARE(attachments, QStringList{"alice@127.0.0.1/Inbox: a.pdf"});
    }

    void anImapServerWithoutUidplusIsToldOnStandardError() {
        // The server fixture is started without UIDPLUS.
        DovecotFixture server({.uidplus = false});
        QVERIFY2(server.start(), qPrintable(server.error()));
        server.append("INBOX", MessageText("one", "b", {{"a.pdf", "%PDF a"}}));
        const Outcome outcome = Run({"delete", "alice@127.0.0.1/Inbox", "--imap", server.url(),
                                     "--pass-cmd", "echo secret"});
        // Still exit 0, with a notice on standard error that marks as deleted are involved.
        QCOMPARE(outcome.exitStatus, 0);
        QVERIFY2(outcome.err.contains("UIDPLUS") && outcome.err.contains("marked as deleted"),
                 qPrintable(outcome.err));
    }

    // Waits that end are bounded by Run's own; without the answer time, a
    // server that never greets would hold the command for minutes.
    void anImapServerThatNeverGreetsIsToldInTime() {
        // Target 0 is never dialled, since a muted connection never reaches a server; no server is
        // started.
        TcpRelay relay(0);
        QVERIFY(relay.start());
        relay.muteConnections(true);
        const Outcome outcome = Run(
            {"folders", "--imap", relay.url(), "--pass-cmd", "echo secret", "--imap-timeout", "2"});
        QCOMPARE(outcome.exitStatus, 2);
        QVERIFY2(outcome.err.contains("Connecting to the IMAP server alice@127.0.0.1 failed: the "
                                      "server did not answer for 2 seconds."),
                 qPrintable(outcome.err));
        // The password that --pass-cmd gives must not appear in the error.
        QVERIFY(!outcome.err.contains("secret"));
    }

    void anImapConnectionThatGoesSilentEndsTheRunAndARerunFinishes_data() {
        // FETCH 2 goes silent while the second message is read, APPEND while the first changed
        // message is stored.
        QTest::addColumn<QByteArray>("silentAt");
        QTest::newRow("reading the second message") << QByteArray("FETCH 2");
        QTest::newRow("storing the first changed message") << QByteArray("APPEND");
    }

    // A link that dies without a word (a router dropped it) costs the
    // message under work, never a message or an attachment.
    void anImapConnectionThatGoesSilentEndsTheRunAndARerunFinishes() {
        QFETCH(QByteArray, silentAt);
        DovecotFixture server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        // Three messages, each holding one PDF whose bytes are unique, so a saved file can be
        // matched to its attachment.
        const QByteArrayList attachments{"%PDF one", "%PDF two", "%PDF three"};
        for (int i = 0; i < attachments.size(); ++i)
            server.append("INBOX",
                          MessageText(QStringLiteral("m%1").arg(i), "b",
                                      {{QStringLiteral("a%1.pdf").arg(i), attachments[i]}}));
        TcpRelay relay(server.port());
        QVERIFY(relay.start());
        // One silent cut at the first command of that name; the relay then keeps the link open
        // with no traffic.
        relay.cutAt(silentAt, TcpRelay::Cut::Silence);
        const QStringList save{"save",           "alice@127.0.0.1/Inbox",
                               "--to",           m_saved->path(),
                               "--imap",         relay.url(),
                               "--pass-cmd",     "echo secret",
                               "--imap-timeout", "2"};
        // For each attachment: "server" while its message holds it, "saved"
        // once a saved file does, both, or "lost".
        const auto whereabouts = [&] {
            // Reads every saved file so it can be compared with each attachment's bytes.
            QByteArrayList saved;
            for (const QString& name : SavedFiles()) {
                QFile file(m_saved->filePath(name));
                saved << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            }
            const auto stored = server.messages("INBOX");
            QStringList where;
            for (int i = 0; i < attachments.size(); ++i) {
                const QByteArray name = QStringLiteral("a%1.pdf").arg(i).toUtf8();
                QStringList places;
                // An attachment counts as "server" while any stored message still names its file.
                if (std::any_of(stored.begin(), stored.end(), [&](const auto& message) {
                        return message.content.contains(name);
                    }))
                    places << "server";
                if (saved.contains(attachments[i]))
                    places << "saved";
                where << (places.isEmpty() ? QStringLiteral("lost") : places.join('+'));
            }
            // For example "3 messages: server, saved, saved".
            return QStringLiteral("%1 messages: %2").arg(stored.size()).arg(where.join(", "));
        };

        const Outcome cut = Run(save);
        // Exactly one cut happened.
        QCOMPARE(relay.cuts(), 1);
        QCOMPARE(cut.exitStatus, 1);
        QVERIFY2(cut.err.contains("1 message was left as it was: the mail server could not be "
                                  "reached") &&
                     cut.err.contains("did not answer for 2 seconds"),
                 qPrintable(cut.err));
        const QString afterCut = whereabouts();
        // Three messages are still on the server; exactly one attachment is still inside its
        // message, the one under work at the cut; none is lost. The other two count as saved.
        QVERIFY2(afterCut.startsWith("3 messages: ") && afterCut.count("server") == 1 &&
                     !afterCut.contains("lost"),
                 qPrintable(afterCut));

        // A second run through the same relay finishes with 0; every attachment is then saved and
        // gone from its message.
        const Outcome again = Run(save);
        QCOMPARE(again.exitStatus, 0);
        QCOMPARE(whereabouts(), QStringLiteral("3 messages: saved, saved, saved"));
    }

    // Where the file system cannot make a file without a name, a message
    // downloaded from IMAP has a hidden name, locked while its program
    // lives. The next start removes what a killed run left, never what a
    // running one holds.
    void downloadsAKilledRunLeftGoAtTheNextStart() {
        // The folder where downloads are kept under the cache that Run passes to the program.
        const QString folder = m_cache.path() + "/quillmere/messages";
        QVERIFY(QDir().mkpath(folder));
        const QString left = folder + "/.quillmere-0123456789abcdef.part";
        const QString held = folder + "/.quillmere-fedcba9876543210.part";
        for (const QString& path : {left, held}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(MessageText("downloaded", "b"));
        }
        QFile holder(held);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        // An exclusive flock held by this test, as a running program would hold it; the unlocked
        // file stands for what a killed run left.
        QCOMPARE(::flock(holder.handle(), LOCK_EX), 0);
        // Any command's start clears the folder, even one that only lists folders.
        QCOMPARE(Run({"folders"}).exitStatus, 0);
        QVERIFY(!QFile::exists(left));
        QVERIFY(QFile::exists(held));
    }

    // On a terminal the password is asked for and not shown as it is typed.
    void anImapAccountAsksOnTheTerminalWithoutEcho() {
        DovecotFixture server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        // argv[0] is used as the path for execve, which searches no PATH.
        QByteArrayList arguments{QUILLMERE_PROGRAM, "folders", "--imap", server.url().toUtf8()};
        // A small environment: HOME is the cache folder, and there is no keyring.
        QByteArrayList environment{"DBUS_SESSION_BUS_ADDRESS=" + NoKeyring.toUtf8(),
                                   "XDG_CACHE_HOME=" + m_cache.path().toUtf8(),
                                   "HOME=" + m_cache.path().toUtf8(), "PATH=/usr/bin:/bin"};
        std::vector<char*> argv, envp;
        for (QByteArray& argument : arguments)
            argv.push_back(argument.data());
        for (QByteArray& variable : environment)
            envp.push_back(variable.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        int terminal = -1;
        // forkpty gives the child a new pseudo-terminal as its controlling terminal; the parent
        // reads and writes the other end through `terminal`.
        const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        QVERIFY(child > 0);
        QByteArray shown;
        bool answered = false;
        // The program's end closes the terminal; a hang ends the loop too.
        for (pollfd ready{terminal, POLLIN, 0}; ::poll(&ready, 1, 60000) == 1;) {
            char buffer[4096];
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got <= 0)
                break;
            shown.append(buffer, got);
            // Answers once, when the prompt appears; "secret\n" is 7 bytes, and a short write
            // leaves answered false.
            if (!answered && shown.contains("Password for alice@127.0.0.1: "))
                answered = ::write(terminal, "secret\n", 7) == 7;
        }
        ::close(terminal);
        int status = -1;
        ::waitpid(child, &status, 0);
        QVERIFY2(answered, shown.constData());
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, shown.constData());
        QVERIFY2(shown.contains("alice@127.0.0.1/Inbox"), shown.constData());
        // With echo off the typed password never shows in what the terminal printed.
        QVERIFY2(!shown.contains("secret"), shown.constData());
    }

    void eachCommandHasItsHelp_data() {
        QTest::addColumn<QString>("command");
        // Only save takes --to <DIR>, so only its help names it.
        QTest::addColumn<bool>("takesTo");
        QTest::newRow("save") << "save" << true;
        QTest::newRow("delete") << "delete" << false;
        QTest::newRow("list") << "list" << false;
        QTest::newRow("folders") << "folders" << false;
    }

    void eachCommandHasItsHelp() {
        QFETCH(QString, command);
        QFETCH(bool, takesTo);
        const Outcome outcome = Run({command, "--help"});
        // Help goes to standard output with exit 0.
        QCOMPARE(outcome.exitStatus, 0);
        QCOMPARE(outcome.err, QString());
        QVERIFY(outcome.out.join('\n').contains(command));
        QVERIFY(outcome.out.join('\n').contains("--maildir"));
        QCOMPARE(outcome.out.join('\n').contains("--to <DIR>"), takesTo);
        QVERIFY(outcome.out.join('\n').contains("Exit status: 0 everything asked was done"));
        QVERIFY(outcome.out.join('\n').contains("days in local time"));
    }
};

// A main with no GUI application, so the test object can run headless; the moc file is included
// because Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_Commands)
#include "tst_commands.moc"
