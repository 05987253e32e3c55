/*
 * Tests that removing one attachment from a maildir message either drops exactly that attachment's
 * bytes or leaves the file unchanged and throws a MailStoreError of an expected kind. Table rows
 * give the message as pieces whose concatenation is the original. A successful save must therefore
 * equal that concatenation with one piece dropped. Other tests install a CommitSteps hook, which
 * is called with a step and a path during a save, to act at chosen moments: renaming or deleting
 * the message, making the old file immutable, occupying a target name, or throwing to stop the
 * run. Each test builds its own fixture, and each hook is cleared with an empty function once the
 * save has returned.
 */
#include "MaildirFixture.h"
#include "mailstore/CommitSteps.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Kind = MailStoreError::Kind;

// Returns an empty array on failure, so an unreadable file never equals a real message.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty unless the directory holds exactly one file, so a leftover second copy fails the
// comparison.
QString OnlyFile(const QString& dir) {
    const QStringList files = QDir(dir).entryList(QDir::Files);
    return files.size() == 1 ? QDir(dir).absoluteFilePath(files.first()) : QString();
}

// Shared top-level headers with LF line ends; each row appends its own Content-Type.
const QByteArray Head = "From: a@example.org\nSubject: hostile\nMIME-Version: 1.0\n";

} // namespace

// Legal mail that readers split differently, or that cannot be cut cleanly,
// with one attachment removed: the message either loses exactly that
// attachment's bytes or stays byte for byte as it was, and says why.
class tst_SafeRewrite : public QObject {
    Q_OBJECT

private slots:
    void removeOneAttachment_data();
    void removeOneAttachment();
    void partsNestedPastTheLimitAreReported();
    void aMailClientActsBeforeTheCommit_data();
    void aMailClientActsBeforeTheCommit();
    void anOldFileThatCannotBeRemovedStaysAlone();
    void namesAreNeverReplaced();
    void aReplacementCutShortIsFinished_data();
    void aReplacementCutShortIsFinished();
};

void tst_SafeRewrite::removeOneAttachment_data() {
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("removedPiece");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<int>("refusal");
    // A refusal of -1 marks rows where Save must succeed; other rows give the integer value of the
    // expected error kind.
    const int changed = -1;

    // The forwarded message's inner multipart declares the same boundary "B", so its close
    // delimiter "--B--" can also be read as the end of the outer message, which would hide z.zip.
    QTest::newRow("attached message reuses the outer boundary")
        << QByteArrayList{Head + "Content-Type: multipart/mixed; boundary=\"B\"\n\n"
                                 "--B\nContent-Type: text/plain\n\nouter body\n",
                          "--B\nContent-Type: message/rfc822\n\n"
                          "Subject: inner\nContent-Type: multipart/mixed; boundary=\"B\"\n\n"
                          "--B\nContent-Type: text/plain\n\ninner text\n"
                          "--B\nContent-Type: application/pdf; name=\"in.pdf\"\n\n%PDF\n--B--\n",
                          "--B\nContent-Type: application/zip; name=\"z.zip\"\n\nPK\n--B--\n"}
        << 2 << "z.zip" << int(Kind::StructureAmbiguous);
    // The inner alternative "IN" is never closed before the next "--OUT", and the following
    // sibling declares "IN" again.
    QTest::newRow("sibling reuses the boundary of a multipart left open")
        << QByteArrayList{Head + "Content-Type: multipart/mixed; boundary=\"OUT\"\n\n",
                          "--OUT\nContent-Type: multipart/alternative; boundary=\"IN\"\n\n"
                          "--IN\nContent-Type: text/plain\n\nFIRST BODY\n",
                          "--OUT\nContent-Type: multipart/mixed; boundary=\"IN\"\n\n"
                          "--IN\nContent-Type: text/plain\n\nSECOND BODY that must survive\n"
                          "--IN\nContent-Type: application/pdf; name=\"a.pdf\"\n\n%PDF\n--IN--\n",
                          "--OUT--\n"}
        << 2 << "a.pdf" << int(Kind::StructureAmbiguous);
    // "--BOUNDARY--not really the end" starts like the close delimiter but has more text on the
    // line. Removing the forwarded part, found under the name "fwd.eml", must keep the later text
    // part intact.
    QTest::newRow("close delimiter look-alike in a forwarded message")
        << QByteArrayList{Head + "Content-Type: multipart/mixed; boundary=\"BOUNDARY\"\n\n"
                                 "--BOUNDARY\nContent-Type: text/plain\n\nbody\n",
                          "--BOUNDARY\nContent-Type: message/rfc822\n\nSubject: fwd\n\n"
                          "--BOUNDARY--not really the end\nforwarded text\n",
                          "--BOUNDARY\nContent-Type: text/plain\n\nSECOND BODY that must survive\n"
                          "--BOUNDARY--\n"}
        << 1 << "fwd.eml" << changed;
    // A delimiter line with trailing blanks and a CRLF end still delimits. The 8bit k.txt part has
    // CRLF lines inside an LF message, and they must survive unchanged.
    QTest::newRow("delimiter followed by blanks, mixed line endings")
        << QByteArrayList{Head + "Content-Type: multipart/mixed; boundary=\"B\"\n\n"
                                 "--B\nContent-Type: text/plain\n\nbody\r\n",
                          "--B \t\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n\r\n%PDF\n",
                          "--B\nContent-Type: text/plain; name=\"k.txt\"\n"
                          "Content-Transfer-Encoding: 8bit\n\nkept\r\nlines\r\n--B--\n"}
        << 1 << "a.pdf" << changed;
    // The last part has no close delimiter and follows an 8bit part with CRLF lines; the row
    // expects NotChangedSafely.
    QTest::newRow("8bit CR LF part before an open last part")
        << QByteArrayList{Head + "Content-Type: multipart/mixed; boundary=\"B\"\n\n",
                          "--B\nContent-Type: text/plain\nContent-Transfer-Encoding: 8bit\n\n"
                          "kept\r\nwith CR LF\r\n",
                          "--B\nContent-Type: application/pdf; name=\"a.pdf\"\n\n%PDF\n"}
        << 2 << "a.pdf" << int(Kind::NotChangedSafely);
    // The inner delimiter "--X1" begins with the enclosing delimiter "--X".
    QTest::newRow("prefix of the enclosing boundary")
        << QByteArrayList{Head + "Content-Type: multipart/mixed; boundary=\"X\"\n\n",
                          "--X\nContent-Type: multipart/alternative; boundary=\"X1\"\n\n"
                          "--X1\nContent-Type: text/plain\n\nt\n--X1--\n",
                          "--X\nContent-Type: application/pdf; name=\"a.pdf\"\n\n%PDF\n--X--\n"}
        << 2 << "a.pdf" << int(Kind::StructureAmbiguous);
    // "--XX" is followed by a bare CR and then more text on the same LF-ended line.
    QTest::newRow("delimiter look-alike ended by a bare CR")
        << QByteArrayList{Head + "Content-Type: multipart/mixed; boundary=\"XX\"\n\n"
                                 "--XX\nContent-Type: text/plain\n\nbody\n",
                          "--XX\nContent-Type: message/rfc822\n\nSubject: fwd\n\ntext\n"
                          "--XX\rjunk\nContent-Type: application/pdf; name=\"x.pdf\"\n\n%PDF\n",
                          "--XX--\n"}
        << 1 << "fwd.eml" << int(Kind::StructureAmbiguous);
    // A bare CR right before "--XX" hides a text part inside the PDF's body.
    QTest::newRow("delimiter look-alike after a bare CR")
        << QByteArrayList{Head + "Content-Type: multipart/mixed; boundary=\"XX\"\n\n"
                                 "--XX\nContent-Type: text/plain\n\nbody\n",
                          "--XX\nContent-Type: application/pdf; name=\"a.pdf\"\n\n%PDF\r--XX\n"
                          "Content-Type: text/plain\n\nhidden\n",
                          "--XX--\n"}
        << 1 << "a.pdf" << int(Kind::StructureAmbiguous);
    // One part carries two different Content-Type headers.
    QTest::newRow("conflicting content types")
        << QByteArrayList{Head + "Content-Type: multipart/mixed; boundary=\"B\"\n\n"
                                 "--B\nContent-Type: text/plain\n\nbody\n",
                          "--B\nContent-Type: application/pdf; name=\"a.pdf\"\n"
                          "Content-Type: text/html\n\n%PDF\n",
                          "--B\nContent-Type: application/zip; name=\"z.zip\"\n\nPK\n--B--\n"}
        << 2 << "z.zip" << int(Kind::StructureAmbiguous);
}

// Runs one table row: deletes the attachment whose FileName matches, then checks either the
// refusal or the exact remaining bytes.
void tst_SafeRewrite::removeOneAttachment() {
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, removedPiece);
    QFETCH(QString, removed);
    QFETCH(int, refusal);
    MaildirFixture fixture;
    // join with no separator rebuilds the message byte for byte.
    const QByteArray original = pieces.join();
    // A null folder name adds the message to the fixture's root folder, which opens as "Inbox" and
    // whose files are in root/cur.
    fixture.addMessage(QString(), original);
    const QString cur = fixture.root() + QStringLiteral("/cur");
    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    const auto item = items->Item(1);
    bool found = false;
    // Stops at the first attachment with a matching name; not finding one fails the row at the
    // next check.
    for (int i = 1; i <= item->AttachmentCount() && !found; ++i) {
        const auto attachment = item->AttachmentAt(i);
        if (attachment->FileName() == removed) {
            attachment->Delete();
            found = true;
        }
    }
    QVERIFY2(found, qPrintable(removed));

    // On refusal, Save must throw the expected kind, and the file on disk must still equal the
    // original exactly.
    if (refusal >= 0) {
        try {
            item->Save();
            QFAIL("the message was changed");
        } catch (const MailStoreError& error) {
            QCOMPARE(int(error.kind()), refusal);
        }
        QCOMPARE(ReadFile(OnlyFile(cur)), original);
    } else {
        // For example, the "delimiter followed by blanks" row drops piece 1, the PDF together with
        // its "--B \t\r\n" line, so the result is the first and last pieces joined.
        item->Save();
        QByteArrayList kept = pieces;
        kept.removeAt(removedPiece);
        QCOMPARE(ReadFile(OnlyFile(cur)), kept.join());
    }
    // Whether the save succeeds or is refused, it must leave nothing in tmp/.
    QVERIFY(QDir(fixture.root() + QStringLiteral("/tmp")).isEmpty());
}

// GMime stops reading at its nesting limit: what lies deeper is listed
// nowhere, so the message is reported as it stands rather than passed by.
void tst_SafeRewrite::partsNestedPastTheLimitAreReported() {
    // Each pass of the loop opens one multipart inside the previous one with a fresh boundary "b"
    // plus the level, and none is closed. The PDF sits below the deepest level.
    constexpr int Depth = 10'050;
    QByteArray text = Head + "Content-Type: multipart/mixed; boundary=\"b0\"\n\n";
    for (int level = 0; level < Depth; ++level)
        text += "--b" + QByteArray::number(level) +
                "\nContent-Type: multipart/mixed; boundary=\"b" + QByteArray::number(level + 1) +
                "\"\n\n";
    text += "--b" + QByteArray::number(Depth) +
            "\nContent-Type: application/pdf; name=\"deep.pdf\"\n\n%PDF\n";
    MaildirFixture fixture;
    fixture.addMessage(QString(), text);
    const auto item = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
    // The reader lists no attachments at this depth, yet CheckChangeable must still refuse the
    // message.
    QCOMPARE(item->AttachmentCount(), 0);
    try {
        item->CheckChangeable();
        QFAIL("a message that hides parts was taken as one without attachments");
    } catch (const MailStoreError& error) {
        QCOMPARE(error.kind(), Kind::StructureAmbiguous);
    }
}

// Three actions, each run at two moments. delivered puts the message in new/ first, and finalFlags
// is the suffix the surviving file name must end with.
void tst_SafeRewrite::aMailClientActsBeforeTheCommit_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("finalFlags");
    QTest::addColumn<bool>("atTheUnlink");
    for (const bool atTheUnlink : {false, true}) {
        const QString moment = atTheUnlink ? ", as the old file is removed" : "";
        QTest::newRow(qPrintable("flags changed" + moment))
            << "flag" << false << ":2,RS" << atTheUnlink;
        QTest::newRow(qPrintable("moved from new to cur" + moment))
            << "move" << true << ":2," << atTheUnlink;
        QTest::newRow(qPrintable("deleted" + moment)) << "delete" << false << "" << atTheUnlink;
    }
}

// Between the read and the commit, or between the commit and the removal of
// the old file, another program renames or deletes the message: a rename
// keeps its new flags on the changed message and leaves one copy; a deletion
// wins, and the store says so.
void tst_SafeRewrite::aMailClientActsBeforeTheCommit() {
    QFETCH(QString, action);
    QFETCH(bool, delivered);
    QFETCH(QString, finalFlags);
    QFETCH(bool, atTheUnlink);
    MaildirFixture fixture;
    QString path = fixture.addMessage(
        QString(), MessageText(QStringLiteral("s"), "body", {{"a.pdf", "%PDF"}, {"k.txt", "k"}}));
    if (delivered) {
        // The part of the name before ':' is its unique base; without the info suffix, the file
        // sits in new/ as freshly delivered mail.
        const QString fresh =
            fixture.root() + "/new/" + QFileInfo(path).fileName().section(':', 0, 0);
        QVERIFY(QFile::rename(path, fresh));
        path = fresh;
    }
    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    const auto item = items->Item(1);
    item->AttachmentAt(1)->Delete();
    // Acts either just before the replacement, or only at the unlink of the original path when
    // atTheUnlink is set.
    CommitSteps::SetHook([&](CommitSteps::Step step, const QString& at) {
        const bool now = atTheUnlink ? step == CommitSteps::Step::Unlink && at == path
                                     : step == CommitSteps::Step::BeforeReplace;
        if (!now)
            return;
        const QString base = QFileInfo(path).fileName().section(':', 0, 0);
        // Each rename moves the file to cur/ under the same base, so the store can still find it
        // as the same message.
        if (action == "flag")
            QVERIFY(QFile::rename(path, fixture.root() + "/cur/" + base + ":2,RS"));
        else if (action == "move")
            QVERIFY(QFile::rename(path, fixture.root() + "/cur/" + base + ":2,"));
        else
            QVERIFY(QFile::remove(path));
    });
    bool refused = false;
    try {
        item->Save();
    } catch (const MailStoreError& error) {
        refused = true;
        QCOMPARE(error.kind(), Kind::ChangedMeanwhile);
    }
    // An empty function removes the hook so later code runs without it.
    CommitSteps::SetHook({});

    const QStringList cur = QDir(fixture.root() + "/cur").entryList(QDir::Files);
    QVERIFY(QDir(fixture.root() + "/new").entryList(QDir::Files).isEmpty());
    // Hidden files count too, so no temporary file may remain in tmp/.
    QVERIFY(QDir(fixture.root() + "/tmp").entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A deletion must win: Save reports ChangedMeanwhile, and no copy may remain in cur/.
    if (action == "delete") {
        QVERIFY(refused);
        QVERIFY(cur.isEmpty());
        return;
    }
    QVERIFY(!refused);
    QCOMPARE(cur.size(), 1);
    // A rename must survive: exactly one file remains, it carries the other program's flags, and
    // rereading it shows the PDF gone and k.txt kept.
    QVERIFY2(cur[0].endsWith(finalFlags), qPrintable(cur[0]));
    const auto reread = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
    QCOMPARE(reread->AttachmentCount(), 1);
    QCOMPARE(reread->AttachmentAt(1)->FileName(), QStringLiteral("k.txt"));
}

// Made immutable (which stops root too), so that unlinking it fails.
bool SetImmutable(const QString& path, bool immutable) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes. done turns false if
    // the open or either ioctl fails.
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return done;
}

// The old file cannot be removed once its new copy is named: the new copy
// goes again, or every later listing would hide the old one behind it.
void tst_SafeRewrite::anOldFileThatCannotBeRemovedStaysAlone() {
    MaildirFixture fixture;
    const QByteArray original = MessageText("s", "body", {{"a.pdf", "%PDF"}});
    const QString path = fixture.addMessage(QString(), original);
    const auto item = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
    item->AttachmentAt(1)->Delete();
    bool immutable = false;
    // The old file is made immutable just before the store unlinks it; immutable records whether
    // the file system allowed that.
    CommitSteps::SetHook([&](CommitSteps::Step step, const QString& at) {
        if (step == CommitSteps::Step::Unlink && at == path)
            immutable = SetImmutable(path, true);
    });
    std::optional<Kind> refusal;
    try {
        item->Save();
    } catch (const MailStoreError& error) {
        refusal = error.kind();
    }
    CommitSteps::SetHook({});
    // The bit is cleared before any check can return, so the fixture can remove its files.
    SetImmutable(path, false);
    // The skip comes only after the hook and the bit are cleared.
    if (!immutable)
        QSKIP("This file system cannot make a file immutable.");
    QCOMPARE(refusal, std::optional(Kind::NotChangedSafely));

    // Only the old file name remains: the new copy was removed again after the unlink failed.
    QCOMPARE(QDir(fixture.root() + "/cur").entryList(QDir::Files),
             QStringList{QFileInfo(path).fileName()});
    QCOMPARE(ReadFile(path), original);
    const auto reread = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    QCOMPARE(reread->Count(), 1);
    QCOMPARE(reread->Item(1)->AttachmentCount(), 1);
}

// A name that another file took meanwhile is never written over: a saved
// attachment fails, a message takes another name.
void tst_SafeRewrite::namesAreNeverReplaced() {
    MaildirFixture fixture;
    fixture.addMessage(QString(), MessageText(QStringLiteral("s"), "body", {{"a.pdf", "%PDF"}}));
    const auto item = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
    QTemporaryDir saved;
    const QString target = saved.filePath(QStringLiteral("a.pdf"));
    bool messageNameTaken = false;
    // At the Link of the save target, and at the first Rename or Link that names a file in cur/,
    // the hook writes another file at that path before the store can use it.
    CommitSteps::SetHook([&](CommitSteps::Step step, const QString& path) {
        QFile taken(path);
        const bool namesInCur =
            step == CommitSteps::Step::Rename || step == CommitSteps::Step::Link;
        const bool firstMessageName = namesInCur && path.contains("/cur/") && !messageNameTaken;
        if ((step == CommitSteps::Step::Link && path == target) || firstMessageName) {
            // Only the first message name in cur/ is occupied, so the store can still finish under
            // a second name.
            messageNameTaken = messageNameTaken || firstMessageName;
            QVERIFY(taken.open(QIODevice::WriteOnly));
            taken.write("someone else's");
        }
    });
    // Saving the attachment must throw rather than overwrite, and the planted content must stay.
    QVERIFY_THROWS_EXCEPTION(MailStoreError, item->AttachmentAt(1)->SaveAsFile(target));
    QCOMPARE(ReadFile(target), QByteArray("someone else's"));
    item->AttachmentAt(1)->Delete();
    item->Save();
    CommitSteps::SetHook({});
    const QStringList cur = QDir(fixture.root() + "/cur").entryList(QDir::Files);
    // Two files remain in cur/: the planted one and the changed message under another name.
    // Exactly one of them holds the planted text.
    QCOMPARE(cur.size(), 2);
    int taken = 0;
    for (const QString& name : cur)
        taken += ReadFile(fixture.root() + "/cur/" + name) == "someone else's";
    QCOMPARE(taken, 1);
}

void tst_SafeRewrite::aReplacementCutShortIsFinished_data() {
    QTest::addColumn<QString>("newFlags");
    QTest::newRow("as the run left it") << "";
    QTest::newRow("flagged by a mail client since") << "RS";
}

// A run that stops once the new file is in cur/, before the old one is
// removed, leaves both, as does a power failure that loses the removal; the
// next listing removes the old one, also when a mail client has given the
// new one other flags meanwhile.
void tst_SafeRewrite::aReplacementCutShortIsFinished() {
    QFETCH(QString, newFlags);
    // A local type thrown from the hook, so that Save stops between placing the new file and
    // unlinking the old one.
    struct Stopped {};
    MaildirFixture fixture;
    const QString oldPath = fixture.addMessage(
        QString(), MessageText(QStringLiteral("s"), "body", {{"a.pdf", "%PDF"}, {"k.txt", "k"}}));
    const QDir cur(fixture.root() + "/cur");
    {
        const auto item =
            OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
        item->AttachmentAt(1)->Delete();
        CommitSteps::SetHook([&](CommitSteps::Step step, const QString& path) {
            if (step == CommitSteps::Step::Unlink && path == oldPath)
                throw Stopped();
        });
        QVERIFY_THROWS_EXCEPTION(Stopped, item->Save());
        CommitSteps::SetHook({});
    }
    QStringList names = cur.entryList(QDir::Files);
    QCOMPARE(names.size(), 2);
    // Removing the old name leaves the new copy's name, which is then given the row's flags, as a
    // mail client would.
    names.removeOne(QFileInfo(oldPath).fileName());
    QVERIFY(QFile::rename(cur.filePath(names[0]),
                          cur.filePath(names[0].section(':', 0, 0) + ":2," + newFlags)));

    const auto folder = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox");
    // A listing that changes nothing shows the message once too.
    QCOMPARE(folder->ItemsAsTheyStand()->Count(), 1);
    QCOMPARE(cur.entryList(QDir::Files).size(), 2);
    const auto items = folder->Items();
    QCOMPARE(items->Count(), 1);
    // Items must remove the old copy, leaving one file.
    QCOMPARE(cur.entryList(QDir::Files).size(), 1);
    // The file that remains is the changed copy, with only k.txt left.
    QCOMPARE(items->Item(1)->AttachmentCount(), 1);
    QCOMPARE(items->Item(1)->AttachmentAt(1)->FileName(), QStringLiteral("k.txt"));
    QVERIFY(QDir(fixture.root() + "/tmp").isEmpty());
}

QTEST_MAIN(tst_SafeRewrite)
#include "tst_saferewrite.moc"
