/*
 * Tests ProcessAllAttachments, the batch run over one maildir folder. The run is driven through a
 * RecordingWindow that supplies the run options and records count lines and messages told to the
 * user. The window's Repaint and LetEventsRun hooks let a test cancel the run partway through.
 * Each test delivers messages to Store/Work, runs once, and then checks the saved files, the
 * attachments each message still has, the log file and the recorded texts. init gives each test a
 * fresh store, save folder and window, while m_config lasts for the whole class and holds log
 * files.
 */
#include "MaildirFixture.h"
#include "mailstore/CommitSteps.h"
#include "mailstore/StoreOptions.h"
#include "processing/ProcessAllAttachments.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the main window's status frame and run options.
class RecordingWindow : public BatchRunWindow {
public:
    RecordingWindow() { options.folder = QStringLiteral("Store/Work"); }

    RunOptions options;
    bool active = true;
    QStringList told;
    QStringList counts;
    // Called with the running count of LetEventsRun calls, so a test can act on the nth one.
    std::function<void(int)> onEvents;
    int eventRuns = 0;
    // The messages of this subject are saved into a folder that is not there.
    QString unwritableSubject;
    // The last subject the run showed; Options compares it with unwritableSubject.
    QString shownSubject;

    void ShowCount(const QString& text) override { counts << text; }
    void ShowSubject(const QString& subject) override { shownSubject = subject; }
    void ShowAttachmentName(const QString&) override {}
    // Lets a test act at each repaint, which cancelIsSeenBetweenAttachments uses to cancel between
    // attachments.
    std::function<void()> onRepaint;
    void Repaint() override {
        if (onRepaint)
            onRepaint();
    }
    void LetEventsRun() override {
        if (onEvents)
            onEvents(++eventRuns);
    }
    // The run reads this flag, and a hook that sets it to false cancels the run.
    bool ProcessingActive() const override { return active; }
    RunOptions Options() const override {
        // Returns a copy, so the extra subfolder applies only while the unwritable subject is
        // shown and never builds up in options.
        RunOptions now = options;
        if (!unwritableSubject.isEmpty() && shownSubject == unwritableSubject)
            now.saveFolder += QStringLiteral("/not there");
        return now;
    }
    void Tell(const QString& text) override { told << text; }
};

// Returns a marker for a missing file, so that an absent file differs from an empty one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QMap<QString, QByteArray> FilesIn(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files[name] = ReadAll(folder + '/' + name);
    return files;
}

const QByteArray binary = [] {
    QByteArray bytes;
    // Fills 3000 bytes with (i * 7919) % 256, so the content is binary rather than text; i = 0
    // gives a zero byte.
    for (int i = 0; i < 3000; ++i)
        bytes += char((i * 7919) % 256);
    return bytes;
}();

} // namespace

class tst_BatchRun : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<MaildirFixture> m_store;
    std::unique_ptr<QTemporaryDir> m_saved;
    RecordingWindow m_window;

    std::shared_ptr<MailFolder> Work() const {
        // Reopens the store on each call, so checks after a run read the messages from disk.
        const auto space = OpenNamespace(StoreOptions{{m_store->root() + "/Store"}});
        return space->Folders()->Item("Store")->Folders()->Item("Work");
    }

    // Subject and attachment names of every message, in folder order.
    QList<QPair<QString, QStringList>> Contents() const {
        QList<QPair<QString, QStringList>> contents;
        const auto items = Work()->Items();
        for (int i = 1; i <= items->Count(); ++i) {
            const auto item = items->Item(i);
            QStringList names;
            for (int a = 1; a <= item->AttachmentCount(); ++a)
                names << item->AttachmentAt(a)->FileName();
            contents << qMakePair(item->Subject(), names);
        }
        return contents;
    }

    void Deliver(const QString& subject, const QList<QPair<QString, QByteArray>>& attachments,
                 const QDateTime& received = QDateTime()) {
        m_store->addMessage("Store/Work", MessageText(subject, "Body of " + subject, attachments),
                            "S", received);
    }

    // Builds the name the tests expect the run to give a saved file; the two spaces before "A)"
    // are part of that form.
    QString SavedName(const QString& subject, const QString& attachment) const {
        return "F) Store~Work S) " + subject + "  A)" + attachment;
    }

private slots:
    void init() {
        m_store = std::make_unique<MaildirFixture>();
        m_store->addFolder("Store/Work");
        m_saved = std::make_unique<QTemporaryDir>();
        // Assigning a new window clears the recorded texts, hooks and options left by the previous
        // test.
        m_window = RecordingWindow();
        m_window.options.saveFolder = m_saved->path();
    }

    void saveAllWritesEveryAttachmentThenRemovesIt() {
        Deliver("First", {{"a.pdf", "%PDF-1.4 tiny"}, {"b.bin", binary}});
        const QString plain = m_store->addMessage("Store/Work", MessageText("Plain", "no files"));
        // The message without attachments must stay byte for byte as it was.
        const QByteArray plainBytes = ReadAll(plain);
        Deliver("Third", {{"c.txt", "third\r\n"}});
        const QString log = m_config.path() + "/saves.txt";
        m_window.options.logFile = log;
        m_window.options.logSaves = true;

        ProcessAllAttachments(m_window, Work());

        QMap<QString, QByteArray> expected;
        expected[SavedName("First", "a.pdf")] = "%PDF-1.4 tiny";
        expected[SavedName("First", "b.bin")] = binary;
        expected[SavedName("Third", "c.txt")] = "third\r\n";
        QCOMPARE(FilesIn(m_saved->path()), expected);
        const QList<QPair<QString, QStringList>> left{{"First", {}}, {"Plain", {}}, {"Third", {}}};
        QCOMPARE(Contents(), left);
        QCOMPARE(ReadAll(plain), plainBytes);
        const QByteArray folder = m_saved->path().toUtf8();
        // Each saved file is logged as a quoted name and folder, with CRLF line ends, in the order
        // of saving.
        QCOMPARE(ReadAll(log), "\"a.pdf\",\"" + folder + "\"\r\n\"b.bin\",\"" + folder +
                                   "\"\r\n\"c.txt\",\"" + folder + "\"\r\n");
        QCOMPARE(m_window.counts.first(), QString("3 Messages Found."));
        // Plain is checked but not processed, so the run counts 3 checked and 2 processed.
        QCOMPARE(m_window.counts.last(),
                 QString("3 Messages Found ... 3 Checked ... 2 Processed."));
        QVERIFY(m_window.told.isEmpty());
    }

    void deleteAllWritesNoFile() {
        Deliver("First", {{"a.pdf", "x"}, {"b.pdf", "y"}});
        Deliver("Second", {{"c.pdf", "z"}});
        m_window.options.method = RunMethod::DeleteAll;
        ProcessAllAttachments(m_window, Work());
        QVERIFY(FilesIn(m_saved->path()).isEmpty());
        const QList<QPair<QString, QStringList>> left{{"First", {}}, {"Second", {}}};
        QCOMPARE(Contents(), left);
    }

    void anEmptyFolderChangesNothing() {
        ProcessAllAttachments(m_window, Work());
        // With no messages, not even the "Found" count line is shown.
        QVERIFY(m_window.counts.isEmpty());
    }

    void theDateRangeKeepsBothBounds() {
        const QDate start(2026, 3, 10);
        const QDate thru(2026, 3, 12);
        // Each time lies one minute outside or inside a bound: M0 is 23:59 the day before start,
        // and M3 is 00:01 the day after thru. Only M1 and M2 are processed, so both bounds are
        // inclusive.
        const QList<QDateTime> times{QDateTime(start.addDays(-1), QTime(23, 59)),
                                     QDateTime(start, QTime(0, 1)), QDateTime(thru, QTime(23, 59)),
                                     QDateTime(thru.addDays(1), QTime(0, 1))};
        for (int i = 0; i < times.size(); ++i)
            Deliver(QString("M%1").arg(i), {{"f.txt", "x"}}, times[i]);
        m_window.options.method = RunMethod::DeleteAll;
        m_window.options.dateRangeOn = true;
        m_window.options.start = start;
        m_window.options.thru = thru;
        ProcessAllAttachments(m_window, Work());
        const QList<QPair<QString, QStringList>> left{
            {"M0", {"f.txt"}}, {"M1", {}}, {"M2", {}}, {"M3", {"f.txt"}}};
        QCOMPARE(Contents(), left);
        QCOMPARE(m_window.counts.last(),
                 QString("4 Messages Found ... 4 Checked ... 2 Processed."));
    }

    void cancelFinishesTheMessageUnderWork() {
        Deliver("First", {{"a.txt", "a"}, {"b.txt", "b"}});
        Deliver("Second", {{"c.txt", "c"}});
        // Cancels at the first LetEventsRun. First still loses both attachments and Second keeps
        // its own, and the final count line is empty.
        m_window.onEvents = [this](int) { m_window.active = false; };
        ProcessAllAttachments(m_window, Work());
        const QList<QPair<QString, QStringList>> left{{"First", {}}, {"Second", {"c.txt"}}};
        QCOMPARE(Contents(), left);
        QCOMPARE(m_window.counts.last(), QString());
        QCOMPARE(FilesIn(m_saved->path()).size(), 2);
    }

    // The message under work keeps what was not reached yet and is stored
    // once with what was; the run stops there.
    void cancelIsSeenBetweenAttachments() {
        Deliver("First", {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
        Deliver("Second", {{"d.txt", "d"}});
        // Cancels at the first repaint, which comes after a.txt is saved, so b.txt and c.txt stay
        // in First.
        m_window.onRepaint = [this] { m_window.active = false; };
        ProcessAllAttachments(m_window, Work());
        const QList<QPair<QString, QStringList>> left{{"First", {"b.txt", "c.txt"}},
                                                      {"Second", {"d.txt"}}};
        QCOMPARE(Contents(), left);
        QCOMPARE(FilesIn(m_saved->path()).keys(), QStringList{SavedName("First", "a.txt")});
        QCOMPARE(m_window.counts.last(), QString());
    }

    // Nothing is saved from a message that cannot be changed, so a later run
    // does not save its attachments again; it is reported, not processed.
    void anAmbiguousMessageIsLeftAndReported() {
        // The forwarded message reuses the outer boundary "B", the same shape the rewrite tests
        // refuse as ambiguous.
        const QString ambiguous = m_store->addMessage(
            "Store/Work", "Subject: Twice\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
                          "--B\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\n"
                          "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\n"
                          "Content-Type: text/plain\r\n\r\ninner\r\n--B--\r\n"
                          "--B\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n\r\n%PDF\r\n"
                          "--B--\r\n");
        const QByteArray before = ReadAll(ambiguous);
        Deliver("Fine", {{"c.txt", "c"}});
        ProcessAllAttachments(m_window, Work());
        QCOMPARE(ReadAll(ambiguous), before);
        QCOMPARE(FilesIn(m_saved->path()).keys(), QStringList{SavedName("Fine", "c.txt")});
        QCOMPARE(m_window.told.size(), 1);
        QVERIFY2(m_window.told[0].startsWith("1 message was left as it was: its structure is "
                                             "ambiguous"),
                 qPrintable(m_window.told[0]));
        QCOMPARE(m_window.counts.last(),
                 QString("2 Messages Found ... 2 Checked ... 1 Processed."));
    }

    void aMissingLogFileStopsBeforeTheAttachmentLeaves() {
        Deliver("First", {{"a.txt", "a"}, {"b.txt", "b"}});
        m_window.options.logSaves = true;
        ProcessAllAttachments(m_window, Work());
        // With logging on but no log file, the run stops after writing the first file. The message
        // keeps both attachments, and the count line goes no further than "Found".
        QCOMPARE(m_window.told, QStringList{"You must specify your log file.  See the File Menu."});
        QCOMPARE(FilesIn(m_saved->path()).keys(), QStringList{SavedName("First", "a.txt")});
        const QList<QPair<QString, QStringList>> left{{"First", {"a.txt", "b.txt"}}};
        QCOMPARE(Contents(), left);
        QCOMPARE(m_window.counts, QStringList{"1 Messages Found."});
    }

    void clashingNamesNeverReplaceAFile() {
        // A file already holding the first name must never be overwritten; each clash takes the
        // next number before the extension, giving " (2)" and " (3)".
        QFile existing(m_saved->path() + '/' + SavedName("Twins", "a.txt"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("older");
        existing.close();
        Deliver("Twins", {{"a.txt", "one"}, {"a.txt", "two"}});
        ProcessAllAttachments(m_window, Work());
        QMap<QString, QByteArray> expected;
        expected[SavedName("Twins", "a.txt")] = "older";
        expected[SavedName("Twins", "a (2).txt")] = "one";
        expected[SavedName("Twins", "a (3).txt")] = "two";
        QCOMPARE(FilesIn(m_saved->path()), expected);
    }

    void aFailedWriteKeepsTheAttachmentAndTheRunGoesOn() {
        Deliver("Unwritable", {{"a.txt", "a"}, {"b.txt", "b"}});
        Deliver("Fine", {{"c.txt", "c"}});
        // Only while First's... while Unwritable's subject is shown does the save folder point at
        // a missing subfolder, so just its two attachments fail.
        m_window.unwritableSubject = "Unwritable";
        ProcessAllAttachments(m_window, Work());
        const QList<QPair<QString, QStringList>> left{{"Unwritable", {"a.txt", "b.txt"}},
                                                      {"Fine", {}}};
        QCOMPARE(Contents(), left);
        QCOMPARE(FilesIn(m_saved->path()).keys(), QStringList{SavedName("Fine", "c.txt")});
        QCOMPARE(m_window.told.size(), 1);
        QVERIFY2(m_window.told[0].startsWith("2 attachments could not be saved"),
                 qPrintable(m_window.told[0]));
        // The path in the reason is cut in its middle to a readable length.
        QVERIFY2(m_window.told[0].size() < 500, qPrintable(m_window.told[0]));
        // The failed message is still counted as processed, which gives 2 processed.
        QCOMPARE(m_window.counts.last(),
                 QString("2 Messages Found ... 2 Checked ... 2 Processed."));
    }

    // The messages of a run are stored together, their saved files named
    // only then. A name another program takes meanwhile leaves that one
    // message as it was, with its attachments, while the others go on; only
    // files that are on disk are logged.
    void aNameTakenBeforeItsFileLandsLeavesThatMessageWhole() {
        Deliver("First", {{"a.txt", "a"}, {"b.txt", "b"}});
        Deliver("Second", {{"c.txt", "c"}});
        m_window.options.logFile = m_config.path() + "/landed.txt";
        m_window.options.logSaves = true;
        const QString taken = m_saved->path() + '/' + SavedName("First", "b.txt");
        // Occupies the name of First's b.txt just before the store links the saved file there.
        CommitSteps::SetHook([&taken](CommitSteps::Step step, const QString& path) {
            if (step != CommitSteps::Step::Link || path != taken)
                return;
            // Reached in the thread that stores the batch: no test macros.
            QFile other(taken);
            if (other.open(QIODevice::WriteOnly))
                other.write("another program's");
        });
        ProcessAllAttachments(m_window, Work());
        CommitSteps::SetHook({});

        const QList<QPair<QString, QStringList>> left{{"First", {"a.txt", "b.txt"}},
                                                      {"Second", {}}};
        // First keeps both attachments even though a.txt's file landed, while Second loses c.txt.
        QCOMPARE(Contents(), left);
        QMap<QString, QByteArray> expected;
        expected[SavedName("First", "a.txt")] = "a";
        expected[SavedName("First", "b.txt")] = "another program's";
        expected[SavedName("Second", "c.txt")] = "c";
        QCOMPARE(FilesIn(m_saved->path()), expected);
        // b.txt is not logged because its file never landed; a.txt and c.txt are.
        QCOMPARE(ReadAll(m_window.options.logFile),
                 QByteArray("\"a.txt\",\"" + m_saved->path().toUtf8() + "\"\r\n\"c.txt\",\"" +
                            m_saved->path().toUtf8() + "\"\r\n"));
        QCOMPARE(m_window.told.size(), 1);
        QVERIFY2(m_window.told[0].contains(taken), qPrintable(m_window.told[0]));
        QCOMPARE(m_window.counts.last(),
                 QString("2 Messages Found ... 2 Checked ... 1 Processed."));
    }
};

QTEST_MAIN(tst_BatchRun)
#include "tst_batchrun.moc"
