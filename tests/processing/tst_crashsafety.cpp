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

const QList<Delivered> Messages = {
    {QStringLiteral("First"),
     {{QStringLiteral("a.bin"), Binary(9000, 1)}, {QStringLiteral("b.txt"), "bee\r\n"}}},
    {QStringLiteral("Second"), {{QStringLiteral("c.bin"), Binary(4000, 2)}}},
};

// Runs save-all in a child process that dies like kill -9 at the stop-th
// durable step; true when the run reached its end first.
bool RunUntilStep(const QString& root, const QString& saveFolder, int stop) {
    const pid_t child = ::fork();
    if (child == 0) {
        int reached = 0;
        CommitSteps::SetHook([&](CommitSteps::Step step, const QString&) {
            if (step != CommitSteps::Step::BeforeReplace && ++reached == stop)
                ::_exit(0);
        });
        QuietRunWindow window;
        window.saveFolder = saveFolder;
        window.folderToManage = QStringLiteral("M/Inbox");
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
// attachment is in its message or saved whole, and tmp/ is empty.
class tst_CrashSafety : public QObject {
    Q_OBJECT

private slots:
    void everyStepOfASaveAllRun();
};

void tst_CrashSafety::everyStepOfASaveAllRun() {
    bool finished = false;
    for (int stop = 1; !finished; ++stop) {
        QVERIFY2(stop < 200, "the run never ends");
        MaildirFixture fixture;
        for (const Delivered& message : Messages)
            fixture.addMessage(QString(), MessageText(message.subject, "Body of " + message.subject,
                                                      message.attachments));
        QTemporaryDir saved;
        finished = RunUntilStep(fixture.root(), saved.path(), stop);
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
        if (finished)
            QCOMPARE(items->Item(1)->AttachmentCount() + items->Item(2)->AttachmentCount(), 0);
    }
}

QTEST_MAIN(tst_CrashSafety)
#include "tst_crashsafety.moc"
