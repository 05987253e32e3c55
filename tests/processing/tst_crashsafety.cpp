#include "MaildirFixture.h"
#include "QuietRunWindow.h"
#include "mailstore/CommitSteps.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"
#include "processing/ProcessAllAttachments.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <atomic>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Binary(int size, int seed) {
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char((i * 7919 + seed) % 256);
    return bytes;
}

struct Delivered {
    QString subject;
    QList<QPair<QString, QByteArray>> attachments;
};

// Two messages, and then as many small ones as make the run store a second
// batch while the first is still under way.
QList<Delivered> MessagesFor(int count) {
    QList<Delivered> messages = {
        {QStringLiteral("First"),
         {{QStringLiteral("a.bin"), Binary(9000, 1)}, {QStringLiteral("b.txt"), "bee\r\n"}}},
        {QStringLiteral("Second"), {{QStringLiteral("c.bin"), Binary(4000, 2)}}},
    };
    for (int i = messages.size(); i < count; ++i)
        messages.append({QStringLiteral("Message %1").arg(i),
                         {{QStringLiteral("m%1.bin").arg(i), Binary(300, i)}}});
    return messages;
}

QuietRunWindow SaveAllWindow(const QString& saveFolder, const QString& logFile) {
    QuietRunWindow window;
    window.options.saveFolder = saveFolder;
    window.options.logFile = logFile;
    window.options.logSaves = !logFile.isEmpty();
    window.options.folder = QStringLiteral("M/Inbox");
    return window;
}

// Runs save-all, logged, in a child process that dies like kill -9 at the
// stop-th durable step; true when the run reached its end first.
bool RunUntilStep(const QString& root, const QString& saveFolder, const QString& logFile,
                  int stop) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::atomic<int> reached{0};
        CommitSteps::SetHook([&](CommitSteps::Step step, const QString&) {
            if (step != CommitSteps::Step::BeforeReplace && ++reached == stop)
                ::_exit(0);
        });
        QuietRunWindow window = SaveAllWindow(saveFolder, logFile);
        ProcessAllAttachments(window, OpenMaildirTree(root)->Folders()->Item("Inbox"));
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

// A run stopped at every write step in turn, as a crash would stop it: after
// the next listing the folder holds each message once with its body, every
// attachment is in its message or saved whole, and tmp/ is empty. The run
// after it saves what is left: every attachment is then saved exactly once,
// and the log holds one record for each saved file.
class tst_CrashSafety : public QObject {
    Q_OBJECT

private slots:
    void everyStepOfASaveAllRun_data();
    void everyStepOfASaveAllRun();
};

void tst_CrashSafety::everyStepOfASaveAllRun_data() {
    QTest::addColumn<int>("messages");
    // Every stride-th step: a run of many messages has too many to stop at
    // each in turn.
    QTest::addColumn<int>("stride");
    QTest::newRow("one batch, every step") << 2 << 1;
    QTest::newRow("batches under way together") << 70 << 3;
}

void tst_CrashSafety::everyStepOfASaveAllRun() {
    QFETCH(int, messages);
    QFETCH(int, stride);
    const QList<Delivered> Messages = MessagesFor(messages);
    bool finished = false;
    for (int stop = 1; !finished; stop += stride) {
        QVERIFY2(stop < 2000, "the run never ends");
        MaildirFixture fixture;
        for (const Delivered& message : Messages)
            fixture.addMessage(QString(), MessageText(message.subject, "Body of " + message.subject,
                                                      message.attachments));
        QTemporaryDir saved;
        QTemporaryDir logFolder;
        const QString log = logFolder.filePath("saves.txt");
        finished = RunUntilStep(fixture.root(), saved.path(), log, stop);
        const QString at = QStringLiteral("stopped at step %1").arg(stop);

        const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
        QCOMPARE(items->Count(), Messages.size());
        QVERIFY2(QDir(fixture.root() + "/tmp").entryList(QDir::Files | QDir::Hidden).isEmpty(),
                 qPrintable(at));
        QMap<QByteArray, int> savedFiles;
        for (const QString& name : QDir(saved.path()).entryList(QDir::Files))
            ++savedFiles[ReadAll(saved.filePath(name))];
        for (int i = 0; i < Messages.size(); ++i) {
            const auto item = items->Item(i + 1);
            QCOMPARE(item->Subject(), Messages[i].subject);
            QCOMPARE(item->Body().trimmed(), "Body of " + Messages[i].subject);
            QStringList kept;
            for (int a = 1; a <= item->AttachmentCount(); ++a)
                kept << item->AttachmentAt(a)->FileName();
            for (const auto& [name, content] : Messages[i].attachments) {
                const bool inMessage = kept.contains(name);
                QVERIFY2(inMessage || savedFiles.value(content) > 0,
                         qPrintable(name + " is lost, " + at));
                savedFiles.remove(content);
            }
        }
        // Nothing partial, nothing else.
        QVERIFY2(savedFiles.isEmpty(), qPrintable("a saved file is not whole, " + at));

        QuietRunWindow rerun = SaveAllWindow(saved.path(), log);
        ProcessAllAttachments(rerun, OpenMaildirTree(fixture.root())->Folders()->Item("Inbox"));
        QCOMPARE(rerun.told, QStringList());
        const auto after = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
        for (int i = 1; i <= after->Count(); ++i)
            QCOMPARE(after->Item(i)->AttachmentCount(), 0);
        QStringList files = QDir(saved.path()).entryList(QDir::Files);
        QStringList records;
        for (const QString& record :
             QString::fromUtf8(ReadAll(log)).split("\r\n", Qt::SkipEmptyParts))
            records << record.section('"', 1, 1);
        QStringList attachments;
        for (const Delivered& message : Messages) {
            for (const auto& [name, content] : message.attachments)
                attachments << name;
        }
        attachments.sort();
        records.sort();
        QCOMPARE(files.size(), attachments.size());
        QVERIFY2(records == attachments, qPrintable("the log is not one record a file, " + at));
    }
}

QTEST_MAIN(tst_CrashSafety)
#include "tst_crashsafety.moc"
