/*
 * Qt Test suite for the Maildir mail store. Each test builds a throwaway Maildir through
 * MaildirFixture, opens it with OpenMaildirTree or OpenNamespace, and checks the results on disk.
 * It covers the folder tree, the order of listed items, decoded header texts, attachment removal
 * and saving, saving attachments to files, batches and command-line store options. Folders, items
 * and attachments are reached through collections indexed from 1. Deleting an attachment or
 * setting a subject changes the file in cur/ only when Save or a batch stores the message, so
 * tests inspect cur/, tmp/ and output directories after that call. Failures surface as
 * MailStoreError exceptions, which tests either catch or require.
 */
#include "MaildirFixture.h"
#include "mailstore/HiddenPart.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/StoreOptions.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "Name(count)" of every folder below the top-level one, depth first.
void DumpTree(MailFolder& folder, const QString& prefix, QStringList& out) {
    const auto folders = folder.Folders();
    // Collections are indexed from 1 to Count() inclusive, as everywhere in this suite.
    for (int i = 1; i <= folders->Count(); ++i) {
        const auto child = folders->Item(i);
        const QString path = prefix + child->Name();
        // The count is the folder's own items only, so a parent that exists only to hold
        // subfolders shows (0).
        out << QStringLiteral("%1(%2)").arg(path).arg(child->Items()->Count());
        // Recursing with the path plus '/' as prefix gives nested entries such as "Lists/Qt/dev";
        // the output is depth first, in the order Folders() lists them.
        DumpTree(*child, path + '/', out);
    }
}

// Returns an empty array when the file cannot be opened, so a missing file matches only an empty
// expectation.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList FilesIn(const QString& dir) {
    // Hidden entries are included so dot-named leftovers are counted; directories are not.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

// An encoded word followed by a run of spaces. Tests require these raw bytes to survive a rewrite
// unchanged and to decode with all three spaces kept.
const QByteArray EncodedSubject = "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?= aus   Berlin";

} // namespace

// Each private slot is one test; a slot ending in _data supplies rows that the same-named test
// reads with QFETCH.
class tst_MaildirStore : public QObject {
    Q_OBJECT

private slots:
    void folderTree_data();
    void folderTree();
    void folderNamesKeepLetterCase();
    void itemsInFileNameOrder();
    void onlyRegularFilesAreMessages();
    void saveKeepsNumberFlagsAndTime();
    void onlyAttachmentLeavesEmptyTextBody_data();
    void onlyAttachmentLeavesEmptyTextBody();
    void removingKeepsEveryOtherByte_data();
    void removingKeepsEveryOtherByte();
    void removingSeveralKeepsEveryOtherByte_data();
    void removingSeveralKeepsEveryOtherByte();
    void appleDoubleSavesItsDataFork();
    void saveAsFileNeverReplaces();
    void filesSavedInABatchLandWithTheirMessage();
    void staleHiddenPartsGoAtTheNextSave();
    void failedWritesLeaveNothingBehind();
    void inlinePartsTheHtmlShowsAreNoAttachments_data();
    void inlinePartsTheHtmlShowsAreNoAttachments();
    void decodedTexts_data();
    void decodedTexts();
    void receivedTime();
    void storeOptions_data();
    void storeOptions();
    void openNamespaceRefuses_data();
    void openNamespaceRefuses();
};

void tst_MaildirStore::folderTree_data() {
    QTest::addColumn<QStringList>("messageFolders");
    QTest::addColumn<QStringList>("emptyFolders");
    QTest::addColumn<QStringList>("tree");

    // An empty name is the root Maildir, listed as Inbox; adding it twice gives Inbox(2).
    // ".Archive.2020" nests as Archive/2020, and Archive appears as a parent holding no items.
    QTest::newRow("Maildir++") << QStringList{"", "", ".Sent", ".Archive.2020"}
                               << QStringList{".Drafts"}
                               << QStringList{"Archive(0)", "Archive/2020(1)", "Drafts(0)",
                                              "Inbox(2)", "Sent(1)"};
    // Plain subdirectory names nest by path. Lists and Lists/Qt have no messages of their own but
    // appear because they hold Lists/Qt/dev; INBOX keeps its spelling instead of becoming Inbox.
    QTest::newRow("nested") << QStringList{"INBOX", "Work", "Work/Projects", "Lists/Qt/dev"}
                            << QStringList{"Junk"}
                            << QStringList{"INBOX(1)",        "Junk(0)",         "Lists(0)",
                                           "Lists/Qt(0)",     "Lists/Qt/dev(1)", "Work(1)",
                                           "Work/Projects(1)"};
    // A root holding messages plus a plain "Sent" subdirectory gives one Inbox for the root and
    // Sent beside it.
    QTest::newRow("nested below Maildir++ root")
        << QStringList{"", "Sent"} << QStringList{} << QStringList{"Inbox(1)", "Sent(1)"};
}

void tst_MaildirStore::folderTree() {
    QFETCH(QStringList, messageFolders);
    QFETCH(QStringList, emptyFolders);
    QFETCH(QStringList, tree);
    MaildirFixture fixture;
    // One message per entry, so a folder named twice in the row holds two messages.
    for (const QString& folder : messageFolders)
        fixture.addMessage(folder,
                           MessageText(QStringLiteral("in ") + folder, QStringLiteral("b")));
    for (const QString& folder : emptyFolders)
        fixture.addFolder(folder);
    // Neither a plain directory nor Maildir++ noise may turn into a folder.
    QDir().mkpath(fixture.root() + QStringLiteral("/attachments/old"));
    QDir().mkpath(fixture.root() + QStringLiteral("/.notmaildir"));

    // The top folder takes the root directory's own name; the root's messages are reached through
    // its Inbox child.
    const auto top = OpenMaildirTree(fixture.root());
    QCOMPARE(top->Name(), QFileInfo(fixture.root()).fileName());
    // The top folder itself never lists the root's messages, or they would be counted twice.
    QCOMPARE(top->Items()->Count(), 0);
    QStringList dumped;
    DumpTree(*top, QString(), dumped);
    QCOMPARE(dumped, tree);
}

void tst_MaildirStore::folderNamesKeepLetterCase() {
    MaildirFixture fixture;
    fixture.addMessage(QStringLiteral(".Sent"), MessageText(QStringLiteral("upper"), "b"));
    fixture.addMessage(QStringLiteral(".sent"), MessageText(QStringLiteral("lower"), "b"));
    const auto folders = OpenMaildirTree(fixture.root())->Folders();
    QCOMPARE(folders->Item(QStringLiteral("Sent"))->Items()->Item(1)->Subject(), "upper");
    QCOMPARE(folders->Item(QStringLiteral("sent"))->Items()->Item(1)->Subject(), "lower");
    // Lookup by name is exact in letter case, so with both "Sent" and "sent" present, "SENT"
    // matches neither and throws.
    QVERIFY_THROWS_EXCEPTION(MailStoreError, folders->Item(QStringLiteral("SENT")));
}

void tst_MaildirStore::itemsInFileNameOrder() {
    MaildirFixture fixture;
    // An empty folder name means the root Maildir; the returned path is where cur/, new/ and tmp/
    // live.
    const QString inbox = fixture.addFolder(QString());
    fixture.addMessage(QString(), MessageText(QStringLiteral("first"), "b"));
    fixture.addMessage(QString(), MessageText(QStringLiteral("third"), "b"));
    // new/ and cur/ are one list, ordered by name whatever the directory.
    const QString later = QDir(inbox + QStringLiteral("/cur")).entryList(QDir::Files).last();
    // The new name keeps the later file's first nine characters; the expected order first, second,
    // third requires it to sort between the two fixture files.
    const QString between = later.left(9) + QStringLiteral("1.new.fixture");
    // Moving the later message into new/ checks that new/ and cur/ are merged before sorting.
    QFile(inbox + QStringLiteral("/cur/") + later).rename(inbox + QStringLiteral("/new/") + later);
    QFile delivered(inbox + QStringLiteral("/new/") + between);
    QVERIFY(delivered.open(QIODevice::WriteOnly));
    delivered.write(MessageText(QStringLiteral("second"), "b"));
    delivered.close();
    // A hidden file in cur/ and anything in tmp/ must never be listed, though their content is a
    // valid message.
    for (const QString& ignored :
         {QStringLiteral("/cur/.hidden"), QStringLiteral("/tmp/1.partial")}) {
        QFile noise(inbox + ignored);
        QVERIFY(noise.open(QIODevice::WriteOnly));
        noise.write(MessageText(QStringLiteral("noise"), "b"));
    }
    // A directory in new/ must not be listed: the loop below does not catch errors, so an
    // unreadable extra item would fail the test.
    QVERIFY(QDir(inbox).mkpath(QStringLiteral("new/9.not-a-message")));

    // Messages stored directly in the root are reached as the Inbox folder.
    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    QStringList subjects;
    for (int i = 1; i <= items->Count(); ++i)
        subjects << items->Item(i)->Subject();
    QCOMPARE(subjects, (QStringList{"first", "second", "third"}));
}

// A FIFO, a device or a directory where a message should be never blocks a
// run: it is skipped as a message that cannot be read.
void tst_MaildirStore::onlyRegularFilesAreMessages() {
    MaildirFixture fixture;
    fixture.addMessage(QString(), MessageText(QStringLiteral("real"), "b"));
    QTemporaryDir elsewhere;
    // The FIFO lives outside the Maildir and is reached only through a symbolic link.
    const QString fifo = elsewhere.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cur = fixture.root() + QStringLiteral("/cur/");
    QVERIFY(QFile::link(fifo, cur + QStringLiteral("1800000000.M1P1Q1.fifo:2,S")));
    // Reading a link to /dev/zero would never reach end of file, so it must be refused rather than
    // read.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"),
                        cur + QStringLiteral("1800000001.M1P1Q1.dev:2,S")));
    QVERIFY(QDir().mkdir(cur + QStringLiteral("1800000002.M1P1Q1.dir:2,S")));
    // A FIFO placed directly in cur/, not through a link.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(cur + QStringLiteral("1800000003.M1P1Q1.own:2,S")).constData(),
                 0600),
        0);

    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    QStringList read;
    // Unreadable entries may still be counted, but each must throw MailStoreError instead of
    // hanging; only the real message's subject may come out.
    for (int i = 1; i <= items->Count(); ++i) {
        try {
            read << items->Item(i)->Subject();
        } catch (const MailStoreError&) {
        }
    }
    QCOMPARE(read, QStringList{QStringLiteral("real")});
}

void tst_MaildirStore::saveKeepsNumberFlagsAndTime() {
    MaildirFixture fixture;
    // The rewritten file must get back this modification time, checked after each save.
    const QDateTime modified(QDate(2021, 5, 6), QTime(7, 8, 9));
    fixture.addMessage(QString(), MessageText(QStringLiteral("before"), "b"));
    // Two attachments, the first 5000 bytes, so the message is rewritten with different content
    // sizes.
    QByteArray text = MessageText(QStringLiteral("placeholder"), QStringLiteral("the body"),
                                  {{QStringLiteral("one.bin"), QByteArray(5000, 'x')},
                                   {QStringLiteral("two.txt"), QByteArray("second")}});
    // A subject that GMime would fold and encode differently if it rewrote it.
    text.replace("Subject: placeholder", "Subject: " + EncodedSubject);
    // Flags "RS" become the ":2,RS" suffix that every rewritten name must keep.
    const QString original = fixture.addMessage(QString(), text, QStringLiteral("RS"), modified);
    fixture.addMessage(QString(), MessageText(QStringLiteral("after"), "b"));
    const QString cur = fixture.root() + QStringLiteral("/cur");

    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    // The middle of three messages, so keeping its position in name order can be checked against
    // its neighbours.
    const auto item = items->Item(2);
    QCOMPARE(item->Subject(), QStringLiteral("Grüße aus   Berlin"));
    QCOMPARE(item->AttachmentCount(), 2);

    QStringList stored;
    for (const QString& expectedName : {QStringLiteral("one.bin"), QStringLiteral("two.txt")}) {
        // Always number 1: after the first deletion and save, two.txt moves down to number 1.
        const auto attachment = item->AttachmentAt(1);
        QCOMPARE(attachment->FileName(), expectedName);
        attachment->Delete();
        // Setting the subject to its current value must not refold or re-encode the raw header, as
        // the byte check below requires.
        item->SetSubject(item->Subject());
        item->Save();
        // Count and file total stay at three: a save replaces the message file instead of adding
        // one, and tmp/ is emptied.
        QCOMPARE(items->Count(), 3);
        QCOMPARE(FilesIn(cur).size(), 3);
        QVERIFY(FilesIn(fixture.root() + QStringLiteral("/tmp")).isEmpty());
        // Delivery order is kept: the rewritten message still sorts second.
        const QString current = QDir(cur).absoluteFilePath(FilesIn(cur).at(1));
        stored << current;
        QVERIFY(current.endsWith(QStringLiteral(":2,RS")));
        QCOMPARE(QFileInfo(current).lastModified(), modified);
        QVERIFY(ReadFile(current).contains("\r\nSubject: " + EncodedSubject + "\r\n"));
    }
    // Each save removes the file it replaced: neither the fixture's original nor the first rewrite
    // survives the second save.
    QVERIFY(!QFile::exists(original));
    QVERIFY(!QFile::exists(stored.first()));

    // Re-reading through the same collection sees the stored content, and a fresh open of the tree
    // agrees with it.
    const auto reread = items->Item(2);
    QCOMPARE(reread->Subject(), QStringLiteral("Grüße aus   Berlin"));
    QCOMPARE(reread->AttachmentCount(), 0);
    QCOMPARE(reread->Body().trimmed(), QStringLiteral("the body"));
    QCOMPARE(items->Item(1)->Subject(), QStringLiteral("before"));
    QCOMPARE(items->Item(3)->Subject(), QStringLiteral("after"));
    const auto relisted = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    QCOMPARE(relisted->Item(2)->Subject(), reread->Subject());
}

void tst_MaildirStore::onlyAttachmentLeavesEmptyTextBody_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("stored");
    const QByteArray headers = "From: a@example.org\r\nSubject: only\r\nMIME-Version: 1.0\r\n";
    const QByteArray emptyText = "Content-Type: text/plain; charset=us-ascii\r\n";
    // A message that is only an attachment keeps its other headers. Its content headers become an
    // empty text/plain part with no body.
    QTest::newRow("whole message")
        << headers + "Content-Type: application/pdf\r\n"
                     "Content-Disposition: attachment; filename=a.pdf\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n"
        << headers + emptyText + "\r\n";
    // In a multipart whose only part was the attachment, that part becomes an empty text/plain
    // part and the boundaries stay.
    QTest::newRow("only part of multipart")
        << headers + "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                     "Content-Type: application/pdf; name=a.pdf\r\n\r\n%PDF-\r\n--b--\r\n"
        << headers + "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n" + emptyText +
               "\r\n--b--\r\n";
    // What GMime reads past or does not keep stays as it was: an mbox From_
    // line, a header line folded oddly; a Content-Length tells the new size.
    QTest::newRow("whole message with From_ line and Content-Length")
        << QByteArray("From a@example.org Mon Mar  2 10:00:00 2026\n"
                      "From: a@example.org\nSubject: only\nX-Odd:\n\tfolded\n"
                      "Content-Length: 9\nContent-Type: application/pdf; name=a.pdf\n\n"
                      "JVBERi0=\n")
        << QByteArray("From a@example.org Mon Mar  2 10:00:00 2026\n"
                      "From: a@example.org\nSubject: only\nX-Odd:\n\tfolded\n"
                      "Content-Type: text/plain; charset=us-ascii\n\n");
    // Content-Length is updated from 59 to 54. Replacing the 42-byte pdf header line and its
    // 6-byte "%PDF-" line with the 43-byte text/plain line gives 59 - 48 + 43 = 54.
    QTest::newRow("multipart with Content-Length")
        << QByteArray("From: a@example.org\nSubject: only\nMIME-Version: 1.0\nContent-Length: 59\n"
                      "Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: application/pdf; name=a.pdf\n\n%PDF-\n--b--\n")
        << QByteArray("From: a@example.org\nSubject: only\nMIME-Version: 1.0\nContent-Length: 54\n"
                      "Content-Type: multipart/mixed; boundary=b\n\n"
                      "--b\nContent-Type: text/plain; charset=us-ascii\n\n--b--\n");
}

void tst_MaildirStore::onlyAttachmentLeavesEmptyTextBody() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, stored);
    MaildirFixture fixture;
    fixture.addMessage(QString(), content);
    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    const auto item = items->Item(1);
    QCOMPARE(item->AttachmentCount(), 1);
    QCOMPARE(item->AttachmentAt(1)->FileName(), QStringLiteral("a.pdf"));
    // The attachment count drops to 0 at once, before Save stores anything.
    item->AttachmentAt(1)->Delete();
    QCOMPARE(item->AttachmentCount(), 0);
    // No SetSubject here: Save alone must write the change.
    item->Save();

    const auto reread = items->Item(1);
    QCOMPARE(reread->AttachmentCount(), 0);
    // The empty text part reads back as an empty body, not a missing one.
    QCOMPARE(reread->Body(), QString());
    QCOMPARE(reread->Subject(), QStringLiteral("only"));
    // The stored file must equal the expected bytes exactly, line endings included.
    QCOMPARE(
        ReadFile(QDir(fixture.root() + QStringLiteral("/cur"))
                     .absoluteFilePath(FilesIn(fixture.root() + QStringLiteral("/cur")).first())),
        stored);
}

// A message as pieces: removing attachment `removed` must leave exactly the
// other pieces, byte for byte, whatever their line endings.
void tst_MaildirStore::removingKeepsEveryOtherByte_data() {
    QTest::addColumn<QByteArrayList>("kept");
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<QString>("left");
    const QByteArray head = "From xxxx@example.org Tue May 10 11:28:07 2005\n"
                            "From: a@example.org\nSubject: mixed\nMIME-Version: 1.0\n"
                            "Content-Type: multipart/mixed; boundary=\"XX\"\n\npreamble\n";
    // The body mixes CRLF and LF line endings, and the kept bytes must keep both as they are.
    const QByteArray body = "--XX\nContent-Type: text/plain\n\nline one\r\nline two\n";
    const QByteArray binary = "\n--XX\nContent-Type: application/octet-stream\n"
                              "Content-Disposition: attachment; filename=\"keep.bin\"\n"
                              "Content-Transfer-Encoding: binary\n\nbin\r\nary\ndata";
    // The removed part's boundary and header lines use CRLF while the rest uses LF.
    const QByteArray dropped = "\n--XX\r\nContent-Type: text/plain\r\n"
                               "Content-Disposition: attachment; filename=\"drop.txt\"\r\n\r\ndrop";
    const QByteArray close = "\n--XX--\nepilogue\n";
    QTest::newRow("between two parts")
        << QByteArrayList{head, body, binary, close}
        << QByteArray(dropped).replace("drop.txt", "gone.txt") << "keep.bin";
    QTest::newRow("the last part")
        << QByteArrayList{head, body, binary, close} << dropped << "keep.bin";
    // With an empty name left, the loop deletes the first named attachment, p.png, from inside the
    // inner multipart.
    QTest::newRow("nested multipart")
        << QByteArrayList{head, body,
                          "\n--XX\nContent-Type: multipart/related; boundary=\"YY\"\n\n"
                          "--YY\nContent-Type: text/html\n\n<p>x</p>",
                          "\n--YY--\n", close}
        << QByteArray("\n--YY\nContent-Type: image/png; name=\"p.png\"\n\niVBO") << "";
    // A Mac's picture comes as a pair of forks: one attachment, both go.
    QTest::newRow("AppleDouble pair")
        << QByteArrayList{head, body, binary, close}
        << QByteArray("\n--XX\nContent-Type: multipart/appledouble; boundary=\"AD\"\n\n"
                      "--AD\nContent-Type: application/applefile; name=\"pic.jpg\"\n"
                      "Content-Transfer-Encoding: base64\n\nAAUWBwACAAA=\n"
                      "--AD\nContent-Type: image/jpeg; name=\"pic.jpg\"\n"
                      "Content-Transfer-Encoding: base64\n\n/9j/4AAQ\n--AD--\n")
        << "keep.bin";
}

void tst_MaildirStore::removingKeepsEveryOtherByte() {
    QFETCH(QByteArrayList, kept);
    QFETCH(QByteArray, cut);
    QFETCH(QString, left);
    // The cut goes in before the piece that closes its multipart.
    QByteArrayList whole = kept;
    // Worked: four kept pieces insert the cut at index 3, before the closing boundary. The nested
    // row has five, so the cut goes in at index 3, before the inner "--YY--" that closes its
    // multipart.
    whole.insert(kept.size() - (kept.size() == 5 ? 2 : 1), cut);
    MaildirFixture fixture;
    fixture.addMessage(QString(), whole.join());
    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    const auto item = items->Item(1);
    const int before = item->AttachmentCount();
    // Only one attachment is deleted: the first whose name differs from the one that must remain.
    for (int i = 1; i <= before; ++i) {
        const auto attachment = item->AttachmentAt(i);
        if (attachment->FileName() != left) {
            attachment->Delete();
            break;
        }
    }
    // Forces a header rewrite so the test also proves that rewriting leaves every other byte
    // alone.
    item->SetSubject(item->Subject());
    item->Save();

    const QString cur = fixture.root() + QStringLiteral("/cur");
    // The cut pieces start with the line break before their boundary, so the file must equal the
    // kept pieces joined with the cut and that line break gone.
    QCOMPARE(ReadFile(QDir(cur).absoluteFilePath(FilesIn(cur).first())), kept.join());
    // An AppleDouble pair counts as one attachment, so removing it still lowers the count by
    // exactly 1.
    QCOMPARE(items->Item(1)->AttachmentCount(), before - 1);
}

// Several removals from one message, in the orders a run or a person makes
// them and from two multiparts, stored at once: the attachments left keep
// their order and move down their numbers, and exactly the removed pieces
// leave the file.
void tst_MaildirStore::removingSeveralKeepsEveryOtherByte_data() {
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QStringList>("removed");
    // Numbers are positions at the moment of each deletion. Worked for {5, 2, 2}: e.bin is 5. Then
    // a, b, c, d remain and b.bin is 2; after that c.bin moves down to 2.
    QTest::newRow("the first one each time")
        << QList<int>{1, 1, 1} << QStringList{"a.bin", "b.bin", "c.bin"};
    QTest::newRow("the last one, then in the middle")
        << QList<int>{5, 2, 2} << QStringList{"e.bin", "b.bin", "c.bin"};
    // {1, 2, 3}: removing a.bin leaves b, c, d, e, so 2 is c.bin. Then b, d, e remain and 3 is
    // e.bin.
    QTest::newRow("every other one")
        << QList<int>{1, 2, 3} << QStringList{"a.bin", "c.bin", "e.bin"};
    // Every attachment goes, from both the outer and the inner multipart; both text bodies stay.
    QTest::newRow("all of them") << QList<int>{3, 1, 2, 1, 1}
                                 << QStringList{"c.bin", "a.bin", "d.bin", "b.bin", "e.bin"};
}

void tst_MaildirStore::removingSeveralKeepsEveryOtherByte() {
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, removed);
    // One attachment part under the given boundary; its content names the file, so a wrong removal
    // changes the bytes.
    auto piece = [](const char* boundary, const char* name) {
        return QByteArray("--") + boundary + "\nContent-Type: application/octet-stream; name=\"" +
               name + "\"\n\n" + name + " content\n";
    };
    // Pieces with an empty name are structure and text that always stay; named pieces are the
    // removable attachments.
    const QList<std::pair<QString, QByteArray>> pieces{
        {"", "From: a@example.org\nSubject: several\nMIME-Version: 1.0\n"
             "Content-Type: multipart/mixed; boundary=\"OUT\"\n\n"
             "--OUT\nContent-Type: text/plain\n\nbody\n"},
        {"a.bin", piece("OUT", "a.bin")},
        {"", "--OUT\nContent-Type: multipart/mixed; boundary=\"IN\"\n\n"
             "--IN\nContent-Type: text/plain\n\ninner body\n"},
        {"b.bin", piece("IN", "b.bin")},
        {"c.bin", piece("IN", "c.bin")},
        {"", "--IN--\n"},
        {"d.bin", piece("OUT", "d.bin")},
        {"e.bin", piece("OUT", "e.bin")},
        {"", "--OUT--\n"}};
    QByteArray whole, expected;
    QStringList left;
    // Builds the whole message, the bytes expected after saving (the whole minus removed pieces),
    // and the names expected to remain in order.
    for (const auto& [name, text] : pieces) {
        whole += text;
        if (!removed.contains(name))
            expected += text;
        if (!name.isEmpty() && !removed.contains(name))
            left << name;
    }
    MaildirFixture fixture;
    fixture.addMessage(QString(), whole);
    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    const auto item = items->Item(1);
    // Keeps the first deleted attachment so that deleting it twice can be checked.
    std::shared_ptr<Attachment> first;
    for (qsizetype at = 0; at < numbers.size(); ++at) {
        const auto attachment = item->AttachmentAt(numbers[at]);
        QCOMPARE(attachment->FileName(), removed[at]);
        attachment->Delete();
        first = first ? first : attachment;
    }
    // A second Delete on an attachment already deleted must throw, even before Save.
    QVERIFY_THROWS_EXCEPTION(MailStoreError, first->Delete());
    QStringList names;
    // Before saving, the numbering already reflects the pending deletions, and the remaining names
    // keep their order.
    for (int i = 1; i <= item->AttachmentCount(); ++i)
        names << item->AttachmentAt(i)->FileName();
    QCOMPARE(names, left);
    item->Save();

    const QString cur = fixture.root() + QStringLiteral("/cur");
    QCOMPARE(ReadFile(QDir(cur).absoluteFilePath(FilesIn(cur).first())), expected);
    // The count after saving equals the names left, so no removed part comes back.
    QCOMPARE(items->Item(1)->AttachmentCount(), left.size());
}

void tst_MaildirStore::appleDoubleSavesItsDataFork() {
    MaildirFixture fixture;
    // The name is on the resource fork, while the data fork carries the picture.
    fixture.addMessage(
        QString(), "From: a@example.org\nSubject: mac\nMIME-Version: 1.0\n"
                   "Content-Type: multipart/appledouble; boundary=\"AD\"\n\n"
                   "--AD\nContent-Type: application/applefile\nContent-Transfer-Encoding: base64\n"
                   "Content-Disposition: attachment; filename=\"pic.jpg\"\n\nAAUWBwACAAA=\n"
                   "--AD\nContent-Type: image/jpeg; name=\"pic.jpg\"\n"
                   "Content-Transfer-Encoding: base64\n\n/9j/4AAQ\n--AD--\n");
    const auto item = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
    // The resource fork and data fork together count as one attachment.
    QCOMPARE(item->AttachmentCount(), 1);
    const auto attachment = item->AttachmentAt(1);
    QCOMPARE(attachment->FileName(), QStringLiteral("pic.jpg"));
    QTemporaryDir saved;
    attachment->SaveAsFile(saved.filePath("pic.jpg"));
    // SaveAsFile writes the decoded data fork, not the resource fork.
    QCOMPARE(ReadFile(saved.filePath("pic.jpg")), QByteArray::fromBase64("/9j/4AAQ"));
    // Size reports the data fork's decoded length: 8 base64 characters give 6 bytes.
    QCOMPARE(attachment->Size(), 6);
}

void tst_MaildirStore::saveAsFileNeverReplaces() {
    MaildirFixture fixture;
    QByteArray content;
    // Since 7 and 256 share no factor, i * 7 % 256 runs through every byte value, repeated over
    // 70000 bytes.
    for (int i = 0; i < 70000; ++i)
        content += char(i * 7 % 256);
    fixture.addMessage(QString(), MessageText(QStringLiteral("s"), "b", {{"data.bin", content}}));
    const auto attachment = OpenMaildirTree(fixture.root())
                                ->Folders()
                                ->Item("Inbox")
                                ->Items()
                                ->Item(1)
                                ->AttachmentAt(1);
    // Size is the decoded length, equal to the original content.
    QCOMPARE(attachment->Size(), content.size());
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("data.bin"));
    attachment->SaveAsFile(target);
    QCOMPARE(ReadFile(target), content);

    QFile existing(out.filePath(QStringLiteral("taken.bin")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    // Saving onto an existing file must throw and name the path in its description.
    try {
        attachment->SaveAsFile(existing.fileName());
        QFAIL("an existing file was replaced");
    } catch (const MailStoreError& error) {
        QVERIFY(error.description().contains(existing.fileName()));
    }
    // The existing file keeps its content after the refused save.
    QCOMPARE(ReadFile(existing.fileName()), QByteArray("keep me"));

    const QString nowhere = out.filePath(QStringLiteral("missing/data.bin"));
    // A target whose parent directory is missing throws, and nothing is created there.
    QVERIFY_THROWS_EXCEPTION(MailStoreError, attachment->SaveAsFile(nowhere));
    QVERIFY(!QFile::exists(nowhere));
}

// A file saved from a message bound to a batch gets its name only when the
// batch stores the message, or when the message is stored on its own after
// all; dropped unstored, the message stays whole and no file is left.
void tst_MaildirStore::filesSavedInABatchLandWithTheirMessage() {
    MaildirFixture fixture;
    for (const char* subject : {"batched", "alone", "dropped"})
        fixture.addMessage(QString(), MessageText(QString::fromLatin1(subject), "b",
                                                  {{QStringLiteral("a.txt"), subject}}));
    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    // A batch collects messages stored with SaveWith until Finish.
    const auto batch = items->OpenBatch();
    QTemporaryDir out;
    bool namedEarly = false;
    // Saves attachment 1 to a file named after the subject, deletes it, then records whether the
    // file already exists. It must not until its message is stored.
    const auto saveAndRemove = [&](int index) {
        auto item = items->Item(index);
        const QString target = out.filePath(item->Subject());
        item->AttachmentAt(1)->SaveAsFile(target);
        item->AttachmentAt(1)->Delete();
        namedEarly = namedEarly || QFile::exists(target);
        return item;
    };

    std::optional<StoreOutcome> outcome;
    // The callback is not called at SaveWith time; the outcome arrives only when the batch
    // finishes.
    saveAndRemove(1)->SaveWith(*batch, [&outcome](const StoreOutcome& told) { outcome = told; });
    QVERIFY(!outcome);
    // Stored on its own by Save, although a batch is open.
    saveAndRemove(2)->Save();
    // Dropping the item unsaved must leave its message whole, with the attachment still there, and
    // its file never appears.
    saveAndRemove(3).reset();
    batch->Finish();
    QVERIFY2(!namedEarly, "a file was named before its message was stored");
    QVERIFY(outcome && !outcome->error);
    // The batch reports one landed file, the one from its own message.
    QCOMPARE(outcome->filesLanded, 1);

    QCOMPARE(ReadFile(out.filePath("batched")), QByteArray("batched"));
    QCOMPARE(ReadFile(out.filePath("alone")), QByteArray("alone"));
    // Exactly the two stored messages' files exist; the dropped one left nothing, not even a
    // hidden leftover.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QCOMPARE(items->Item(1)->AttachmentCount(), 0);
    QCOMPARE(items->Item(2)->AttachmentCount(), 0);
    QCOMPARE(items->Item(3)->AttachmentCount(), 1);
    QVERIFY(QDir(fixture.root() + "/tmp").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Where a file system has no O_TMPFILE, an attachment is written under a
// hidden name first, and a killed program leaves that file behind. The next
// save into the folder removes exactly such leftovers: not one that another
// program still writes (it holds a lock on it), nor anything else.
void tst_MaildirStore::staleHiddenPartsGoAtTheNextSave() {
    MaildirFixture fixture;
    fixture.addMessage(QString(), MessageText(QStringLiteral("s"), "b", {{"a.txt", "a"}}));
    QTemporaryDir out;
    // The stale name has the exact form of a leftover: a leading dot, 16 lowercase hex digits and
    // ".part".
    const QString stale = QStringLiteral(".quillmere-0123456789abcdef.part");
    const QString written = QStringLiteral(".quillmere-fedcba9876543210.part");
    const QString link = QStringLiteral(".quillmere-1111111111111111.part");
    const QString folder = QStringLiteral(".quillmere-2222222222222222.part");
    // Each look-alike breaks one part of that form: upper-case digits, a short run, a trailing
    // suffix or no leading dot; "link target" is the symbolic link's target.
    const QStringList lookAlikes{".quillmere-0123456789ABCDEF.part", ".quillmere-0123.part",
                                 ".quillmere-0123456789abcdef.part.old",
                                 "quillmere-0123456789abcdef.part", "link target"};
    for (const QString& name : lookAlikes + QStringList{stale, written}) {
        QFile file(out.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("left");
    }
    // A symbolic link and a directory with leftover-shaped names must stay; only regular files are
    // candidates.
    QVERIFY(QFile::link(out.filePath(QStringLiteral("link target")), out.filePath(link)));
    QVERIFY(QDir(out.path()).mkdir(folder));
    QFile writing(out.filePath(written));
    QVERIFY(writing.open(QIODevice::ReadOnly));
    // An exclusive lock stands for another program still writing this file, so it must survive the
    // cleanup.
    QCOMPARE(::flock(writing.handle(), LOCK_EX), 0);

    const auto item = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
    // Saving an attachment into this directory triggers the cleanup there.
    item->AttachmentAt(1)->SaveAsFile(out.filePath(QStringLiteral("a.txt")));
    // Every entry except the unlocked stale file is expected to remain.
    QStringList expected = lookAlikes + QStringList{written, link, folder, "a.txt"};
    expected.sort();
    // Hidden and system entries are listed too, so a wrongly removed or added dot file would show.
    QCOMPARE(QDir(out.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name),
             expected);

    // The program's own hidden file is locked while it is written: it stays
    // while its writer lives and goes once its writer is gone.
    for (const bool writerAlive : {true, false}) {
        QTemporaryDir saveFolder;
        QString path;
        // Create returns an open descriptor and sets path; the lock lasts while the descriptor is
        // open.
        const int fd = HiddenPart::Create(saveFolder.path(), path);
        QVERIFY(fd >= 0);
        // Closing the descriptor drops the lock, so the file now looks like a killed writer's
        // leftover.
        if (!writerAlive)
            ::close(fd);
        HiddenPart::RemoveStale(saveFolder.path());
        // RemoveStale must keep the file while its writer holds it and remove it once released.
        QCOMPARE(QFile::exists(path), writerAlive);
        if (writerAlive)
            ::close(fd);
    }
}

// A file-size limit makes every write past 4 KB fail, as a full disk would.
void tst_MaildirStore::failedWritesLeaveNothingBehind() {
    MaildirFixture fixture;
    const QByteArray text = MessageText(QStringLiteral("s"), "b",
                                        {{"small.txt", "x"}, {"big.bin", QByteArray(20000, 'y')}});
    const QString original = fixture.addMessage(QString(), text);
    const auto item = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("big.bin"));

    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    // Files written by this process are now limited to 4096 bytes.
    setrlimit(RLIMIT_FSIZE, &limited);
    bool saveAsFileFailed = false;
    bool saveFailed = false;
    try {
        // The 20000-byte attachment cannot fit under the limit, so saving it must throw.
        item->AttachmentAt(2)->SaveAsFile(target);
    } catch (const MailStoreError&) {
        saveAsFileFailed = true;
    }
    // Deleting the small attachment leaves the message still above 4 KB, so the rewrite must fail.
    item->AttachmentAt(1)->Delete();
    try {
        item->Save();
    } catch (const MailStoreError&) {
        saveFailed = true;
    }
    // The limit is restored before any check, because a failed QVERIFY returns at once and would
    // leave the limit in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);

    QVERIFY(saveAsFileFailed);
    QVERIFY(!QFile::exists(target));
    QVERIFY(saveFailed);
    // The original file is untouched, cur/ still holds one message, and tmp/ holds no partial
    // copy.
    QCOMPARE(ReadFile(original), text);
    QCOMPARE(FilesIn(fixture.root() + QStringLiteral("/cur")).size(), 1);
    QVERIFY(FilesIn(fixture.root() + QStringLiteral("/tmp")).isEmpty());
}

// Parts with a file name and a Content-ID: those whose "cid:" the HTML body
// names are shown in it, the others are attachments.
void tst_MaildirStore::inlinePartsTheHtmlShowsAreNoAttachments_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QStringList>("contentIds");
    QTest::addColumn<QStringList>("attachments");
    // References in both quote styles count; two@x is never referenced, so it alone stays an
    // attachment.
    QTest::newRow("in img src") << QByteArray("<img src=\"cid:one@x\"><img src='cid:three@x'>")
                                << QStringList{"one@x", "two@x", "three@x"}
                                << QStringList{"two@x.png"};
    // From this text, the ids abc, x@y and ab count as shown, while bcid does not and stays an
    // attachment.
    QTest::newRow("references back to back")
        << QByteArray("<p>cid:abcid:x@y</p>") << QStringList{"abc", "x@y", "bcid", "ab"}
        << QStringList{"bcid.png"};
    // With a blank in the text, both "a b" and "a" count as shown, so no attachment remains.
    QTest::newRow("a blank in the id")
        << QByteArray("<p>cid:a b</p>") << QStringList{"a b", "a"} << QStringList{};
    // 300 parts: odd numbers are referenced in the HTML, even ones are expected as attachments,
    // 150 in order.
    QStringList ids, listed;
    QByteArray many = "<p>";
    for (int i = 1; i <= 300; ++i) {
        ids << QStringLiteral("p%1@x").arg(i);
        if (i % 2)
            many += "<img src=\"cid:p" + QByteArray::number(i) + "@x\">";
        else
            listed << ids.last() + ".png";
    }
    QTest::newRow("every other one of many") << many << ids << listed;
}

void tst_MaildirStore::inlinePartsTheHtmlShowsAreNoAttachments() {
    QFETCH(QByteArray, html);
    QFETCH(QStringList, contentIds);
    QFETCH(QStringList, attachments);
    // The HTML part comes first, then one image part per id, each with a file name built from its
    // id.
    QByteArray text = "From: a@example.org\nSubject: inline\nMIME-Version: 1.0\n"
                      "Content-Type: multipart/related; boundary=\"R\"\n\n"
                      "--R\nContent-Type: text/html\n\n" +
                      html + "\n";
    for (const QString& id : contentIds)
        text += "--R\nContent-Type: image/png; name=\"" + id.toUtf8() + ".png\"\nContent-ID: <" +
                id.toUtf8() + ">\n\nPNG\n";
    MaildirFixture fixture;
    fixture.addMessage(QString(), text + "--R--\n");
    const auto item = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
    QStringList names;
    for (int i = 1; i <= item->AttachmentCount(); ++i)
        names << item->AttachmentAt(i)->FileName();
    QCOMPARE(names, attachments);
}

void tst_MaildirStore::decodedTexts_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("fileName");
    // The runs that GMime 3.2.13 cuts at the "=" padding of the first word.
    const QByteArray split = "=?UTF-8?B?SGVsbG8=?= =?UTF-8?B?IHdvcmxk?=";
    // A bare attachment content type, so the row's Content-Disposition line is what carries the
    // file name.
    const QByteArray part = "Content-Type: application/pdf\r\n";

    QTest::newRow("split subject") << "Subject: " + split + "\r\n"
                                   << "Hello world"
                                   << "Ann Example"
                                   << "attachment.pdf";
    // Lower-case charset and encoding letters, and a second encoded word on a folded continuation
    // line followed by plain text.
    QTest::newRow("split folded subject")
        << QByteArray("Subject: =?utf-8?b?SGVsbG8=?=\r\n =?UTF-8?B?IHdvcmxk?= again\r\n")
        << "Hello world again"
        << "Ann Example"
        << "attachment.pdf";
    QTest::newRow("split sender") << "From: \"" + split + "\" <ann@example.org>\r\n"
                                  << "s"
                                  << "Hello world"
                                  << "attachment.pdf";
    // Rows without a file name expect attachment.pdf; here the encoded name plus ".pdf" must
    // decode as one name.
    QTest::newRow("split file name")
        << part + "Content-Disposition: attachment; filename=\"" + split + ".pdf\"\r\n"
        << "s"
        << "Ann Example"
        << "Hello world.pdf";
    QTest::newRow("split name parameter")
        << "Content-Type: application/pdf; name=\"" + split + ".pdf\"\r\n"
        << "s"
        << "Ann Example"
        << "Hello world.pdf";
    // An RFC 2231 extended parameter, with percent-encoded UTF-8 bytes.
    QTest::newRow("RFC 2231 file name")
        << part + "Content-Disposition: attachment; filename*=UTF-8''Gr%C3%BC%C3%9Fe.pdf\r\n"
        << "s"
        << "Ann Example"
        << "Grüße.pdf";
    QTest::newRow("raw UTF-8 file name")
        << part + "Content-Disposition: attachment; filename=\"caf\xc3\xa9.pdf\"\r\n"
        << "s"
        << "Ann Example"
        << "café.pdf";
    // Bytes that are not valid UTF-8 are read as Windows-1252, where 0x80 is the euro sign.
    QTest::newRow("raw Windows-1252 file name")
        << part + "Content-Disposition: attachment; filename=\"caf\xe9 \x80.pdf\"\r\n"
        << "s"
        << "Ann Example"
        << "café €.pdf";
    // Without a display name, SenderName falls back to the address.
    QTest::newRow("sender without name") << QByteArray("From: ann@example.org\r\n") << "s"
                                         << "ann@example.org"
                                         << "attachment.pdf";
}

// A single-part message whose whole content is the attachment: its headers
// are the message's, so one header line covers subject, sender and name.
void tst_MaildirStore::decodedTexts() {
    QFETCH(QByteArray, header);
    QFETCH(QString, subject);
    QFETCH(QString, sender);
    QFETCH(QString, fileName);
    QByteArray text = "MIME-Version: 1.0\r\n";
    // Adds the default subject, sender and content headers that the row's header line does not
    // supply.
    if (!header.startsWith("Subject"))
        text += "Subject: s\r\n";
    if (!header.startsWith("From"))
        text += "From: Ann Example <ann@example.org>\r\n";
    if (!header.startsWith("Content-"))
        text += "Content-Type: application/pdf\r\nContent-Disposition: attachment\r\n";
    else if (!header.contains("Disposition"))
        text += "Content-Disposition: attachment\r\n";
    // The header block ends with a blank line, and the base64 body follows as the attachment
    // content.
    text += header + "\r\nJVBERi0=\r\n";
    MaildirFixture fixture;
    fixture.addMessage(QString(), text);
    const auto item = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items()->Item(1);
    QCOMPARE(item->Subject(), subject);
    QCOMPARE(item->SenderName(), sender);
    QCOMPARE(item->AttachmentCount(), 1);
    QCOMPARE(item->AttachmentAt(1)->FileName(), fileName);
}

void tst_MaildirStore::receivedTime() {
    MaildirFixture fixture;
    const QDateTime modified(QDate(2020, 1, 2), QTime(3, 4, 5));
    const QByteArray text = MessageText(QStringLiteral("r"), "b");
    // Two Received headers; the topmost, the last hop, gives the time: 11:00 at +0100 is 10:00
    // UTC.
    fixture.addMessage(QString(),
                       "Received: from b by c; Tue, 03 Mar 2026 11:00:00 +0100\r\n"
                       "Received: from a by b; Mon, 02 Mar 2026 09:00:00 +0000\r\n" +
                           text,
                       QStringLiteral("S"), modified);
    // With no Received header, the received time falls back to the file's modification time.
    fixture.addMessage(QString(), text, QStringLiteral("S"), modified);
    const auto items = OpenMaildirTree(fixture.root())->Folders()->Item("Inbox")->Items();
    QCOMPARE(items->Item(1)->ReceivedTime(), QDateTime(QDate(2026, 3, 3), QTime(10, 0), Qt::UTC));
    QCOMPARE(items->Item(2)->ReceivedTime(), modified);
}

void tst_MaildirStore::storeOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("maildirVariable");
    QTest::addColumn<QStringList>("paths");
    const QString home = QDir::homePath();
    // Both option spellings are collected in order, and the MAILDIR variable is ignored once any
    // --maildir is given.
    QTest::newRow("repeated") << QStringList{"quillmere", "--maildir", "/m/a", "--maildir=/m/b"}
                              << QByteArray("/env") << QStringList{"/m/a", "/m/b"};
    // A tilde expands only alone or before a slash; "~other/y" and a tilde inside a path stay as
    // written.
    QTest::newRow("tilde") << QStringList{"quillmere", "--maildir=~/Mail", "--maildir", "~",
                                          "--maildir", "/m/~/x",           "--maildir", "~other/y"}
                           << QByteArray()
                           << QStringList{home + "/Mail", home, "/m/~/x", "~other/y"};
    // With no option given, MAILDIR supplies the only path.
    QTest::newRow("environment") << QStringList{"quillmere"} << QByteArray("/env")
                                 << QStringList{"/env"};
    // With neither an option nor the variable, the path is Maildir in the home directory.
    QTest::newRow("home") << QStringList{"quillmere"} << QByteArray()
                          << QStringList{home + "/Maildir"};
}

void tst_MaildirStore::storeOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, maildirVariable);
    QFETCH(QStringList, paths);
    // MAILDIR is saved so that each row's setting does not leak into later tests.
    const QByteArray saved = qgetenv("MAILDIR");
    if (maildirVariable.isEmpty())
        qunsetenv("MAILDIR");
    else
        qputenv("MAILDIR", maildirVariable);
    QCommandLineParser parser;
    AddStoreOptions(parser);
    QVERIFY(parser.parse(arguments));
    const StoreOptions options = StoreOptionsFromParser(parser);
    // Restored before the comparison so that a failing QCOMPARE, which returns at once, does not
    // skip it.
    qputenv("MAILDIR", saved);
    QCOMPARE(options.maildirPaths, paths);
}

void tst_MaildirStore::openNamespaceRefuses_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "gone"
                             << "does not exist";
    QTest::newRow("a file") << "file"
                            << "is not a directory";
    QTest::newRow("no Maildir folder") << "plain"
                                       << "holds no Maildir folder";
}

void tst_MaildirStore::openNamespaceRefuses() {
    QFETCH(QString, relativePath);
    QFETCH(QString, reason);
    MaildirFixture good;
    good.addMessage(QString(), MessageText(QStringLiteral("s"), "b"));
    QTemporaryDir other;
    // A directory holding only a plain subdirectory, so it exists but contains no Maildir.
    QDir(other.path()).mkpath(QStringLiteral("plain/sub"));
    QFile(other.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    const QString path = other.filePath(relativePath);

    // Both paths open, giving one top folder each and no Unopened entry.
    const auto opened = OpenNamespace(
        StoreOptions{{good.root(), other.path() + "/../" + QFileInfo(good.root()).fileName()}});
    QCOMPARE(opened->Folders()->Count(), 2);
    QVERIFY(opened->Unopened().isEmpty());

    // One bad path beside a good one still opens; the failure is kept in Unopened, naming the path
    // and the reason.
    const auto partly = OpenNamespace(StoreOptions{{path, good.root()}});
    QCOMPARE(partly->Folders()->Count(), 1);
    QCOMPARE(partly->Unopened().size(), 1);
    QVERIFY2(partly->Unopened()[0].contains(path) && partly->Unopened()[0].contains(reason),
             qPrintable(partly->Unopened()[0]));
    try {
        // When no path opens at all, the call throws, and the description names the bad path once
        // for each of its two entries.
        OpenNamespace(StoreOptions{{path, path}});
        QFAIL("opened a store that is not there");
    } catch (const MailStoreError& error) {
        QCOMPARE(error.description().count(path), 2);
        QVERIFY2(error.description().contains(reason), qPrintable(error.description()));
    }
}

// Builds main() to run every slot of tst_MaildirStore; the moc include supplies the slots'
// meta-object code.
QTEST_MAIN(tst_MaildirStore)
#include "tst_maildirstore.moc"
