/*
 * Runs the same attachment-processing cases against a Maildir directory and a live IMAP server
 * started by a fixture, so both stores must give the same results. Each case builds a Store,
 * delivers messages with flags and a received time, runs the save, delete, asking, planning or
 * note-leaving run over the store's Work folder, and compares the saved files and the messages
 * read back as Kept. IMAP-only cases also kill the server, stop a forked run at a commit step, or
 * act as another client from a CommitSteps hook, then check that a second run finishes without
 * losing or doubling mail. The hook is process-wide: it is set only in a forked child or cleared
 * at the end of the case.
 */
#include "DovecotFixture.h"
#include "MaildirFixture.h"
#include "ProtectedMail.h"
#include "QuietRunWindow.h"
#include "mailstore/CommitSteps.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/imap/ImapAccount.h"
#include "mailstore/imap/ImapFolder.h"
#include "mailstore/imap/ImapSession.h"
#include "mailstore/imap/ImapTree.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirNames.h"
#include "mailstore/maildir/MaildirTree.h"
#include "processing/FolderTree.h"
#include "processing/PlanAllAttachments.h"
#include "processing/ProcessAllAttachments.h"
#include "processing/PromptForEachAttachment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A message as its store keeps it: flags in IMAP's names, the time a store
// keeps beside the message, and the bytes.
struct Kept {
    // Flag names in the order the store reports them; the Maildir store rebuilds them in
    // MaildirFlags order, so comparing whole lists depends on that order.
    QByteArrayList flags;
    // Read back from the file's modification time for Maildir and from the internal date for IMAP.
    QDateTime time;
    QByteArray content;
};

// The same cases run on every store through this.
class Store {
public:
    // Virtual so that destroying a store through the unique_ptr<Store> from MakeStore also
    // destroys the derived store's fixture.
    virtual ~Store() = default;
    // Puts one message into the store's Work folder; flags use IMAP names whichever store it is.
    virtual void Deliver(const QByteArray& text, const QByteArrayList& flags,
                         const QDateTime& time) = 0;
    // A fresh folder is opened on each call, so a run and the checks after it each see the store
    // as it is then.
    virtual std::shared_ptr<MailFolder> Folder() = 0;
    // Raw bytes as the store holds them, so line endings differ between the stores.
    virtual QList<Kept> Messages() = 0;
};

// Maildir info letters paired with IMAP flag names; flags outside these four are dropped both when
// delivering and when reading back. The order here sets the order of letters and of names, e.g.
// {"\\Answered", "\\Flagged"} becomes "RF" and reads back as those two names in that order.
const QList<QPair<char, QByteArray>> MaildirFlags{
    {'R', "\\Answered"}, {'F', "\\Flagged"}, {'S', "\\Seen"}, {'T', "\\Deleted"}};

class MaildirStore : public Store {
public:
    void Deliver(const QByteArray& text, const QByteArrayList& flags,
                 const QDateTime& time) override {
        // Letters come out in MaildirFlags order, whatever the order in flags.
        QString letters;
        for (const auto& [letter, name] : MaildirFlags) {
            if (flags.contains(name))
                letters += QLatin1Char(letter);
        }
        // Every message lands in Store/Work under the fixture root, the folder the run options and
        // saved file names refer to.
        m_fixture.addMessage("Store/Work", text, letters, time);
    }
    std::shared_ptr<MailFolder> Folder() override {
        // The tree is rooted at the Store directory, so the folder found as "Work" is Store/Work.
        return OpenMaildirTree(m_fixture.root() + "/Store")->Folders()->Item("Work");
    }
    QList<Kept> Messages() override {
        QList<Kept> kept;
        const QDir cur(m_fixture.root() + "/Store/Work/cur");
        // Only cur is read, sorted by file name, so messages come back in the order of their file
        // names.
        for (const QFileInfo& file : cur.entryInfoList(QDir::Files, QDir::Name)) {
            Kept message;
            const QString letters = MaildirNames::Flags(file.fileName());
            for (const auto& [letter, name] : MaildirFlags) {
                if (letters.contains(QLatin1Char(letter)))
                    message.flags << name;
            }
            // The received time is taken from the file's modification time.
            message.time = file.lastModified();
            QFile content(file.filePath());
            content.open(QIODevice::ReadOnly);
            message.content = content.readAll();
            kept << message;
        }
        return kept;
    }

private:
    MaildirFixture m_fixture;
};

class ImapStore : public Store {
public:
    // Options go straight to the server, e.g. turning UIDPLUS off.
    explicit ImapStore(DovecotFixture::Options options = {}) : m_server(options) {
        // Without a server no case can run, so a failed start ends the whole test process with the
        // server's message.
        if (!m_server.start())
            qFatal("%s", qPrintable(m_server.error()));
        // Work is the only mailbox made here; cases needing more create them through Server().
        m_server.createMailbox("Work");
    }
    void Deliver(const QByteArray& text, const QByteArrayList& flags,
                 const QDateTime& time) override {
        m_server.append("Work", text, flags, time);
    }
    std::shared_ptr<MailFolder> Folder() override {
        // Each call opens a new tree on the one shared session, named "Store" so folder paths read
        // Store/Work as they do for Maildir.
        return OpenImapTree(Session(), "Store")->Folders()->Item("Work");
    }
    // The session is made on first use and kept, so a notice callback set on it applies to every
    // run after. The password callback ignores the account and returns the fixture's password.
    const std::shared_ptr<ImapSession>& Session() {
        if (!m_session)
            m_session =
                std::make_shared<ImapSession>(ParseImapUrl(m_server.url()), [](const ImapAccount&) {
                    return DovecotFixture::password();
                });
        return m_session;
    }
    QList<Kept> Messages() override {
        QList<Kept> kept;
        // Listed in the server's order, in which a changed message comes back last.
        for (const auto& message : m_server.messages("Work"))
            kept << Kept{message.flags, message.internalDate, message.content};
        return kept;
    }
    // Direct access for killing, restarting, or acting on the server as another client.
    DovecotFixture& Server() { return m_server; }

private:
    DovecotFixture m_server;
    std::shared_ptr<ImapSession> m_session;
};

// A test's data: one row for each store.
void EveryStore() {
    // Cases using these rows read the store kind from "kind" and build it with MakeStore.
    QTest::addColumn<QString>("kind");
    QTest::newRow("maildir") << "maildir";
    QTest::newRow("imap") << "imap";
}

std::unique_ptr<Store> MakeStore(const QString& kind) {
    // Any kind other than "imap" gives a Maildir store.
    if (kind == "imap")
        return std::make_unique<ImapStore>();
    return std::make_unique<MaildirStore>();
}

// The asking method's window, answering from a script: one action index per
// attachment offered, in order.
class AskingWindow : public PromptedRunWindow {
public:
    // Returned both as the run's save folder and as the random-file folder text; cases give it a
    // trailing slash.
    QString saveFolder;
    // Consumed front to back; once empty, every further offer gets 3, which the asking case uses
    // as skip.
    QList<qint16> answers;
    // Each offer as "subject: file name, size text".
    QStringList offered;
    // Everything the run tells the user, in order.
    QStringList told;

    void ShowCount(const QString&) override {}
    void Repaint() override {}
    void LetEventsRun() override {}
    // Always active, so a run is never stopped from this window.
    bool ProcessingActive() const override { return true; }
    RunOptions Options() const override {
        RunOptions options;
        // Method and folder are fixed; only the save folder varies.
        options.method = RunMethod::AskEach;
        options.folder = QStringLiteral("Store/Work");
        options.saveFolder = saveFolder;
        return options;
    }
    void Tell(const QString& text) override { told << text; }
    void ShowStatus(const QString&) override {}
    void CloseWindow() override {}
    ActionChoice AskForAction(const AttachmentOffer& offer) override {
        offered << offer.subject + ": " + offer.fileName + ", " + offer.sizeText;
        ActionChoice choice;
        choice.ChosenAction = answers.isEmpty() ? qint16(3) : answers.takeFirst();
        return choice;
    }
    QString RandomFileFolderText() const override { return saveFolder; }
    void SetRandomFileFolderText(const QString&) override {}
};

// Reads the plain files directly in folder, not in its subfolders, keyed by file name; a missing
// folder gives an empty map.
QMap<QString, QByteArray> FilesIn(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + '/' + name);
        file.open(QIODevice::ReadOnly);
        files[name] = file.readAll();
    }
    return files;
}

// 70000 bytes from a fixed formula, more than 64 * 1024 = 65536, so b.bin is the one attachment in
// these cases above the size filter's limit.
const QByteArray Binary = [] {
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += char((i * 7919) % 256);
    return bytes;
}();

// A fixed UTC time, so times read back can be compared exactly with what was delivered.
const QDateTime Received(QDate(2025, 11, 3), QTime(9, 15, 0), QTimeZone::utc());

// Delivered in this order, so before[0], before[1] and before[2] are First, Plain and Third while
// the store lists in delivery order. First has two attachments and \Answered \Flagged, Plain none
// and \Seen, Third one and no flags, each a day later: three attachments across two messages.
void DeliverThree(Store& store) {
    store.Deliver(MessageText("First", "Body one", {{"a.pdf", "%PDF-1.4 tiny"}, {"b.bin", Binary}}),
                  {"\\Answered", "\\Flagged"}, Received);
    store.Deliver(MessageText("Plain", "no files"), {"\\Seen"}, Received.addDays(1));
    store.Deliver(MessageText("Third", "Body three", {{"c.txt", "third\r\n"}}), {},
                  Received.addDays(2));
}

} // namespace

// Each slot with a _data twin runs once per row, mostly once per store; slots without one pick
// their store themselves.
class tst_StoreContract : public QObject {
    Q_OBJECT

private slots:
    void saveAllKeepsEverythingButTheAttachments_data();
    void saveAllKeepsEverythingButTheAttachments();
    void deleteAllLeavesPlainMessagesAlone_data();
    void deleteAllLeavesPlainMessagesAlone();
    void askingSavesDeletesAndSkipsAsAnswered_data();
    void askingSavesDeletesAndSkipsAsAnswered();
    void mailNotChosenStaysByteForByte_data();
    void mailNotChosenStaysByteForByte();
    void sealedPartsStayWhileTheRestGoes_data();
    void sealedPartsStayWhileTheRestGoes();
    void askingOffersNothingOfMailNotChosen();
    void everyStoreSavesTheSameFiles();
    void killedServerLosesNothingAndARerunFinishes();
    void aRunKilledBetweenAppendAndExpungeIsFinishedByTheNext();
    void anotherClientActingDuringTheAppendWins_data();
    void anotherClientActingDuringTheAppendWins();
    void withoutUidplusTheRunSaysSoOnce();
    void aTreePassesByWhatTheServerMarksAsTrash();
    void notesStandWhereAttachmentsWere_data();
    void notesStandWhereAttachmentsWere();
    void aDryRunNamesWhatTheRunThenDoes_data();
    void aDryRunNamesWhatTheRunThenDoes();
};

void tst_StoreContract::saveAllKeepsEverythingButTheAttachments_data() {
    EveryStore();
}

void tst_StoreContract::saveAllKeepsEverythingButTheAttachments() {
    QFETCH(QString, kind);
    const auto store = MakeStore(kind);
    DeliverThree(*store);
    const QList<Kept> before = store->Messages();
    QTemporaryDir saved;
    QuietRunWindow window;
    window.options.saveFolder = saved.path();

    ProcessAllAttachments(window, store->Folder());

    // An empty told list means the run reported nothing to the user.
    QCOMPARE(window.told, QStringList());
    QMap<QString, QByteArray> expected;
    // Saved names join the folder path with '~' for '/', the subject and the attachment name, with
    // two spaces before "A)".
    expected["F) Store~Work S) First  A)a.pdf"] = "%PDF-1.4 tiny";
    expected["F) Store~Work S) First  A)b.bin"] = Binary;
    expected["F) Store~Work S) Third  A)c.txt"] = "third\r\n";
    QCOMPARE(FilesIn(saved.path()), expected);
    const QList<Kept> after = store->Messages();
    QCOMPARE(after.size(), 3);
    QMap<QByteArray, Kept> bySubject;
    // Every subject is five bytes, so the five bytes after "Subject: " key each message; keying is
    // needed because the order after the run can differ from before.
    for (const Kept& message : after)
        bySubject[message.content.mid(message.content.indexOf("Subject: ") + 9, 5)] = message;
    // Plain had no attachment and must come back byte for byte.
    QCOMPARE(bySubject["Plain"].content, before[1].content);
    for (const auto& [subject, old] :
         {std::pair<QByteArray, Kept>{"First", before[0]}, {"Third", before[2]}}) {
        const Kept& now = bySubject[subject];
        QCOMPARE(now.flags, old.flags);
        QCOMPARE(now.time, old.time);
        QVERIFY(now.content.contains("Body "));
        QVERIFY(!now.content.contains("Content-Disposition: attachment"));
        // Removing attachments must shrink each changed message while its flags and time stay.
        QVERIFY(now.content.size() < old.content.size());
    }
    // Items are counted from 1 to Count().
    const auto items = store->Folder()->Items();
    for (int i = 1; i <= items->Count(); ++i)
        QCOMPARE(items->Item(i)->AttachmentCount(), 0);
}

void tst_StoreContract::deleteAllLeavesPlainMessagesAlone_data() {
    saveAllKeepsEverythingButTheAttachments_data();
}

void tst_StoreContract::deleteAllLeavesPlainMessagesAlone() {
    QFETCH(QString, kind);
    const auto store = MakeStore(kind);
    DeliverThree(*store);
    const QList<Kept> before = store->Messages();
    QTemporaryDir saved;
    QuietRunWindow window;
    window.options.method = RunMethod::DeleteAll;
    window.options.saveFolder = saved.path();

    ProcessAllAttachments(window, store->Folder());

    // Deleting saves no file.
    QVERIFY(FilesIn(saved.path()).isEmpty());
    const QList<Kept> after = store->Messages();
    QCOMPARE(after.size(), 3);
    int unchanged = 0;
    for (const Kept& message : after) {
        // Only Plain may keep its exact bytes; First and Third must both change.
        unchanged += message.content == before[1].content;
        QVERIFY(!message.content.contains("Content-Disposition: attachment"));
        // A message carrying \Seen must be the unchanged Plain: First and Third never had \Seen
        // and the run must not add it.
        QVERIFY(!message.flags.contains("\\Seen") || message.content == before[1].content);
    }
    QCOMPARE(unchanged, 1);
}

void tst_StoreContract::askingSavesDeletesAndSkipsAsAnswered_data() {
    saveAllKeepsEverythingButTheAttachments_data();
}

void tst_StoreContract::askingSavesDeletesAndSkipsAsAnswered() {
    QFETCH(QString, kind);
    const auto store = MakeStore(kind);
    DeliverThree(*store);
    const QList<Kept> before = store->Messages();
    QTemporaryDir saved;
    AskingWindow window;
    // Although the folder ends in '/', the file lands directly in it, as FilesIn below shows.
    window.saveFolder = saved.path() + '/';
    // a.pdf: save in the default folder; b.bin: skip; c.txt: delete.
    window.answers = {0, 3, 2};

    PromptForEachAttachment(window, store->Folder());

    // With nothing sealed or skipped as deleted, the closing message has no further lines.
    QCOMPARE(window.told, QStringList{"All eMails have been checked!"});
    QCOMPARE(window.offered.size(), 3);
    // 13 Bytes is the length of "%PDF-1.4 tiny": 8 + 1 + 4.
    QVERIFY2(window.offered[0].startsWith("First: a.pdf, 13 Bytes"), qPrintable(window.offered[0]));
    QMap<QString, QByteArray> expected;
    expected["F) Store~Work S) First  A)a.pdf"] = "%PDF-1.4 tiny";
    // Only a.pdf is saved; skipped b.bin and deleted c.txt leave no file.
    QCOMPARE(FilesIn(saved.path()), expected);
    const QList<Kept> after = store->Messages();
    QCOMPARE(after.size(), 3);
    for (const Kept& message : after) {
        if (message.content.contains("Subject: First")) {
            QCOMPARE(message.flags, before[0].flags);
            QCOMPARE(message.time, before[0].time);
            // Skipped b.bin stays in First while saved a.pdf leaves it.
            QVERIFY(message.content.contains("b.bin") && !message.content.contains("a.pdf"));
        } else if (message.content.contains("Subject: Third")) {
            QVERIFY(!message.content.contains("c.txt"));
        } else {
            QCOMPARE(message.content, before[1].content);
        }
    }
}

void tst_StoreContract::mailNotChosenStaysByteForByte_data() {
    saveAllKeepsEverythingButTheAttachments_data();
}

// Signed and encrypted mail and mail the user threw away are counted, never
// changed; the run around them goes on as usual and reports no failure.
void tst_StoreContract::mailNotChosenStaysByteForByte() {
    if (!ProtectedMailToolsPresent())
        QSKIP("gpg or openssl is missing: signed and encrypted mail was not tried.");
    QFETCH(QString, kind);
    const auto store = MakeStore(kind);
    const NamedContent pdf{{"report.pdf", "%PDF-1.4 signed"}};
    store->Deliver(PgpSignedMessage("Pgp signed", "Body", pdf), {"\\Seen"}, Received);
    // Its signature alone was taken for an attachment before.
    store->Deliver(PgpSignedMessage("Only signed", "Body"), {"\\Seen"}, Received);
    store->Deliver(PgpEncryptedMessage("Pgp encrypted", "Body", pdf), {"\\Seen"}, Received);
    store->Deliver(SmimeSignedMessage("Smime signed", "Body", pdf), {"\\Seen"}, Received);
    store->Deliver(SmimeOpaqueSignedMessage("Smime opaque", "Body", pdf), {"\\Seen"}, Received);
    store->Deliver(SmimeEncryptedMessage("Smime encrypted", "Body", pdf), {"\\Seen"}, Received);
    store->Deliver(MessageText("Thrown away", "Body", {{"old.pdf", "%PDF-1.4 old"}}),
                   {"\\Seen", "\\Deleted"}, Received);
    store->Deliver(MessageText("Plain", "Body", {{"plain.pdf", "%PDF-1.4 plain"}}), {"\\Seen"},
                   Received);
    // Eight messages: six signed or encrypted, one with \Deleted, and Plain.
    const QList<Kept> before = store->Messages();
    QTemporaryDir saved;
    QuietRunWindow window;
    window.options.saveFolder = saved.path();

    ProcessAllAttachments(window, store->Folder());

    QCOMPARE(window.told, QStringList());
    // The six signed or encrypted ones count as sealed, Thrown away as marked deleted, and only
    // Plain as processed.
    QCOMPARE(window.counts.sealed, 6);
    QCOMPARE(window.counts.markedDeleted, 1);
    QCOMPARE(window.counts.processed, 1);
    QCOMPARE(FilesIn(saved.path()).keys(), QStringList{"F) Store~Work S) Plain  A)plain.pdf"});
    const QList<Kept> after = store->Messages();
    QCOMPARE(after.size(), before.size());
    int untouched = 0;
    for (const Kept& message : after) {
        // A message counts as untouched when some message from before has the same bytes and
        // flags.
        untouched += std::any_of(before.begin(), before.end(), [&](const Kept& old) {
            return old.content == message.content && old.flags == message.flags;
        });
        // Each signed message must still verify, which holds only if its bytes were not altered.
        if (message.content.contains("signed") && !message.content.contains("Thrown"))
            QVERIFY(SignatureVerifies(message.content));
        // Matches subject lines ending in "encrypted" under either line ending, so both stores'
        // forms find the two encrypted messages.
        if (message.content.contains("encrypted\r") || message.content.contains("encrypted\n"))
            QVERIFY(Decrypts(message.content));
    }
    // All but Plain: 8 - 1 = 7.
    QCOMPARE(untouched, before.size() - 1);
}

void tst_StoreContract::sealedPartsStayWhileTheRestGoes_data() {
    saveAllKeepsEverythingButTheAttachments_data();
}

// A signed part inside a message, beside an attachment of its own, and a
// signed message forwarded whole: the signed bytes stay, the rest goes.
void tst_StoreContract::sealedPartsStayWhileTheRestGoes() {
    if (!ProtectedMailToolsPresent())
        QSKIP("gpg or openssl is missing: signed and encrypted mail was not tried.");
    QFETCH(QString, kind);
    const QByteArray signedMessage = PgpSignedMessage("Inner", "Body", {{"in.pdf", "%PDF in"}});
    // The signed entity starts at its Content-Type header; mid drops the message's own top headers
    // so the entity can be nested as a part.
    const qsizetype entity = signedMessage.indexOf("Content-Type: multipart/signed");
    // Written with LF endings; a store may hand it back with CRLF, which the search below allows
    // for.
    const QByteArray outer =
        "From: a@example.org\nSubject: Outer\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n" +
        signedMessage.mid(entity) +
        "\n--outer\nContent-Type: application/pdf; name=out.pdf\n\n%PDF out\n--outer--\n";
    // Carries the whole signed message, headers included, as a message/rfc822 part.
    const QByteArray forwarded = "From: a@example.org\nSubject: Forward\nMIME-Version: 1.0\n"
                                 "Content-Type: multipart/mixed; boundary=fwd\n\n--fwd\n"
                                 "Content-Type: text/plain\n\nsee below\n--fwd\n"
                                 "Content-Type: message/rfc822\n\n" +
                                 signedMessage + "\n--fwd--\n";
    const auto store = MakeStore(kind);
    store->Deliver(outer, {"\\Seen"}, Received);
    store->Deliver(forwarded, {"\\Seen"}, Received);
    // first() is taken to be Outer, delivered first, before any run reorders the list.
    const QByteArray stored = store->Messages().first().content;
    const qsizetype begin = stored.indexOf("Content-Type: multipart/signed");
    // The signed part runs up to the outer boundary before the pdf part; that boundary line ends
    // in CRLF from IMAP or LF from Maildir, so both forms are tried.
    const qsizetype close = stored.indexOf("--outer\r\nContent-Type: application/pdf") >= 0
                                ? stored.indexOf("--outer\r\nContent-Type: application/pdf")
                                : stored.indexOf("--outer\nContent-Type: application/pdf");
    QVERIFY(begin > 0 && close > begin);
    const QByteArray signedPart = stored.mid(begin, close - begin);
    QTemporaryDir saved;
    QuietRunWindow window;
    window.options.saveFolder = saved.path();

    ProcessAllAttachments(window, store->Folder());

    QCOMPARE(window.told, QStringList());
    // Only the signed entity inside Outer counts as sealed; the forwarded message is saved whole
    // as Inner.eml, named from its inner subject.
    QCOMPARE(window.counts.sealed, 1);
    QCOMPARE(FilesIn(saved.path()).keys(), (QStringList{"F) Store~Work S) Forward  A)Inner.eml",
                                                        "F) Store~Work S) Outer  A)out.pdf"}));
    for (const Kept& message : store->Messages()) {
        // Both out.pdf and the forwarded message must be gone from every message.
        QVERIFY(!message.content.contains("Content-Type: application/pdf; name=out.pdf"));
        QVERIFY(!message.content.contains("Content-Type: message/rfc822"));
        // The signed part's bytes, in.pdf included, must still be inside Outer.
        if (message.content.contains("Subject: Outer"))
            QVERIFY(message.content.contains(signedPart));
    }
}

// The asking method offers nothing of sealed or thrown-away mail and tells
// what it left alone with its end.
void tst_StoreContract::askingOffersNothingOfMailNotChosen() {
    if (!ProtectedMailToolsPresent())
        QSKIP("gpg or openssl is missing: signed and encrypted mail was not tried.");
    MaildirStore store;
    store.Deliver(PgpSignedMessage("Signed", "Body", {{"in.pdf", "%PDF in"}}), {}, Received);
    store.Deliver(PgpEncryptedMessage("Encrypted", "Body"), {}, Received);
    store.Deliver(MessageText("Binned", "Body", {{"old.pdf", "%PDF old"}}), {"\\Deleted"},
                  Received);
    store.Deliver(MessageText("Plain", "Body", {{"plain.pdf", "%PDF plain"}}), {}, Received);
    QTemporaryDir saved;
    AskingWindow window;
    window.saveFolder = saved.path() + '/';
    // The single answer 2 deletes the one attachment offered.
    window.answers = {2};

    PromptForEachAttachment(window, store.Folder());

    // Only Plain's attachment reaches AskForAction; signed, encrypted and \Deleted mail is never
    // offered.
    QCOMPARE(window.offered.size(), 1);
    QVERIFY(window.offered[0].startsWith("Plain: plain.pdf"));
    // Two sealed, one marked deleted, each line after the first set off by a blank CRLF line.
    QCOMPARE(window.told, QStringList{"All eMails have been checked!\r\n\r\n2 signed or "
                                      "encrypted messages left as they were\r\n\r\n1 message "
                                      "marked deleted was skipped"});
}

// Line-based content is saved in the local form whatever the store sends
// (IMAP hands out CRLF, a Maildir file holds LF); octets as they decode.
void tst_StoreContract::everyStoreSavesTheSameFiles() {
    // In table.csv the quoted-printable "=" at a line end joins the lines and =0D=0A decode to CR
    // LF, giving "a;b\r\nc;d".
    const QByteArray message =
        "From: a@example.org\nTo: b@example.org\nSubject: Lines\n"
        "Date: Mon, 02 Mar 2026 10:00:00 +0000\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nBody\n"
        "--b\nContent-Type: text/plain; name=notes.txt\nContent-Disposition: attachment\n\n"
        "one\ntwo\nthree\n"
        "--b\nContent-Type: text/csv; name=table.csv\nContent-Transfer-Encoding: quoted-printable\n"
        "Content-Disposition: attachment\n\na;b=0D=0A=\nc;d\n"
        "--b\nContent-Type: message/rfc822\nContent-Disposition: attachment; filename=inner.eml\n\n"
        "Subject: Inner\nFrom: c@example.org\n\ninner line\nsecond line\n"
        "--b\nContent-Type: application/octet-stream; name=crlf.bin\n"
        "Content-Transfer-Encoding: base64\nContent-Disposition: attachment\n\n"
        "bGluZQ0KbGluZQ0K\n--b--\n";
    QMap<QString, QMap<QString, QByteArray>> saved;
    // Each kind gets its own store and save folder, so the two file sets can be compared whole.
    for (const QString kind : {"maildir", "imap"}) {
        const auto store = MakeStore(kind);
        store->Deliver(message, {"\\Seen"}, Received);
        QTemporaryDir folder;
        QuietRunWindow window;
        window.options.saveFolder = folder.path();
        ProcessAllAttachments(window, store->Folder());
        QCOMPARE(window.told, QStringList());
        saved[kind] = FilesIn(folder.path());
    }
    QCOMPARE(saved["imap"], saved["maildir"]);
    const QMap<QString, QByteArray>& files = saved["maildir"];
    // Four attachments: notes.txt, table.csv, inner.eml and crlf.bin; the text body is not saved.
    QCOMPARE(files.size(), 4);
    // The line break before a boundary belongs to the boundary, so no trailing newline is saved.
    QCOMPARE(files["F) Store~Work S) Lines  A)notes.txt"], QByteArray("one\ntwo\nthree"));
    // CR LF produced by decoding are data and stay.
    QCOMPARE(files["F) Store~Work S) Lines  A)table.csv"], QByteArray("a;b\r\nc;d"));
    QCOMPARE(files["F) Store~Work S) Lines  A)crlf.bin"], QByteArray("line\r\nline\r\n"));
    // The forwarded message is line-based too and is saved with LF only.
    QVERIFY(!files["F) Store~Work S) Lines  A)inner.eml"].contains('\r'));
}

void tst_StoreContract::killedServerLosesNothingAndARerunFinishes() {
    ImapStore store;
    // Four messages, each carrying the 70000-byte attachment.
    for (int i = 1; i <= 4; ++i)
        store.Deliver(MessageText(QStringLiteral("M%1").arg(i), "body",
                                  {{QStringLiteral("f%1.bin").arg(i), Binary}}),
                      {"\\Seen"}, Received);
    QTemporaryDir saved;
    QuietRunWindow window;
    window.options.saveFolder = saved.path();
    // The server is killed when the window's event hook is called with 2, partway through the run.
    window.onEvents = [&](int run) {
        if (run == 2)
            store.Server().kill();
    };
    ProcessAllAttachments(window, store.Folder());
    QVERIFY2(!window.told.isEmpty(), "the run did not report the lost server");

    // Restarts the same server on its data.
    QVERIFY(store.Server().start());
    // Every message is on the server once: the old one, or the new one alone.
    const QList<Kept> between = store.Messages();
    // Four: for each message its old copy or its new copy, never both and never neither.
    QCOMPARE(between.size(), 4);
    for (const Kept& message : between)
        QVERIFY(!message.flags.contains("\\Deleted"));

    // Hook removed so the rerun goes uninterrupted.
    window.onEvents = {};
    window.told.clear();
    ProcessAllAttachments(window, store.Folder());
    QCOMPARE(window.told, QStringList());
    const QList<Kept> after = store.Messages();
    QCOMPARE(after.size(), 4);
    for (const Kept& message : after)
        QVERIFY(!message.content.contains("Content-Disposition: attachment"));
    // One file per attachment, four in all, with no extra copies from the two runs.
    QCOMPARE(FilesIn(saved.path()).size(), 4);
}

// Killed with the changed message on the server and its old copy not yet
// removed: the next run removes the old copy, and no message stays twice or
// is changed twice.
void tst_StoreContract::aRunKilledBetweenAppendAndExpungeIsFinishedByTheNext() {
    ImapStore store;
    for (int i = 1; i <= 3; ++i)
        store.Deliver(MessageText(QStringLiteral("M%1").arg(i), "body",
                                  {{QStringLiteral("f%1.bin").arg(i), Binary}}),
                      {"\\Seen"}, Received);
    QTemporaryDir saved;
    // Forked so the run can be stopped dead at a chosen commit step in a separate process sharing
    // the server and save folder.
    const pid_t child = ::fork();
    if (child == 0) {
        int appended = 0;
        // Set in the child only. On the second Append, the second changed message's new copy is on
        // the server; _exit then ends the child so the destructors of its copies of the store and
        // the temporary directory never run.
        CommitSteps::SetHook([&appended](CommitSteps::Step step, const QString&) {
            if (step == CommitSteps::Step::Append && ++appended == 2)
                ::_exit(0);
        });
        QuietRunWindow window;
        window.options.saveFolder = saved.path();
        // Exit code 1 means the run ended without reaching the second append.
        ProcessAllAttachments(window, store.Folder());
        ::_exit(1);
    }
    // The parent only continues once the child has stopped.
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Three delivered, the first replaced one for one, plus the second's new copy beside its old
    // one: 3 + 1 = 4.
    QCOMPARE(store.Messages().size(), 4);

    QuietRunWindow window;
    window.options.saveFolder = saved.path();
    ProcessAllAttachments(window, store.Folder());
    QCOMPARE(window.told, QStringList());
    const QList<Kept> after = store.Messages();
    // The rerun removes the leftover old copy, back to 3, and changes no message twice.
    QCOMPARE(after.size(), 3);
    for (const Kept& message : after)
        QVERIFY(!message.content.contains("Content-Disposition: attachment"));
    QCOMPARE(FilesIn(saved.path()).size(), 3);
}

void tst_StoreContract::anotherClientActingDuringTheAppendWins_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<CommitSteps::Step>("at");
    // Rows cross the other client's action with the commit step at which it acts.
    QTest::newRow("expunged during the append") << "expunge" << CommitSteps::Step::Append;
    QTest::newRow("flagged during the append") << "flag" << CommitSteps::Step::Append;
    QTest::newRow("expunged after its flags were read")
        << "expunge" << CommitSteps::Step::FlagsRead;
    QTest::newRow("flagged after its flags were read") << "flag" << CommitSteps::Step::FlagsRead;
}

// Another mail program deletes or flags the message while its changed copy
// is on its way, or just before its old copy goes: the deletion stays, the
// flag is kept.
void tst_StoreContract::anotherClientActingDuringTheAppendWins() {
    QFETCH(QString, action);
    QFETCH(CommitSteps::Step, at);
    ImapStore store;
    store.Deliver(MessageText("Busy", "body", {{"a.pdf", "%PDF busy"}}), {"\\Seen"}, Received);
    // The only message's uid, read before the run, names the original copy the other client acts
    // on.
    const uint32_t uid = store.Server().messages("Work").at(0).uid;
    bool acted = false;
    CommitSteps::SetHook([&](CommitSteps::Step step, const QString&) {
        // Acts once only, at the chosen step; exchange sets acted and returns its old value.
        if (step != at || std::exchange(acted, true))
            return;
        if (action == "expunge")
            store.Server().expungeMessage("Work", uid);
        else
            store.Server().flagMessage("Work", uid);
    });
    QTemporaryDir saved;
    QuietRunWindow window;
    window.options.saveFolder = saved.path();
    ProcessAllAttachments(window, store.Folder());
    // Cleared so later cases run without the hook.
    CommitSteps::SetHook({});

    QVERIFY(acted);
    const QList<Kept> after = store.Messages();
    // A deletion by the other client wins: no copy remains, and the run tells the user once that
    // another program acted.
    if (action == "expunge") {
        QCOMPARE(after.size(), 0);
        QCOMPARE(window.told.size(), 1);
        QVERIFY2(window.told[0].contains("by another program"), qPrintable(window.told[0]));
        return;
    }
    QCOMPARE(window.told, QStringList());
    QCOMPARE(after.size(), 1);
    // The other client's \Flagged is carried to the new copy beside \Seen, and the attachment is
    // still removed.
    QCOMPARE(after[0].flags, (QByteArrayList{"\\Flagged", "\\Seen"}));
    QVERIFY(!after[0].content.contains("a.pdf"));
}

void tst_StoreContract::withoutUidplusTheRunSaysSoOnce() {
    ImapStore store({.uidplus = false});
    DeliverThree(store);
    QTemporaryDir saved;
    QuietRunWindow window;
    window.options.method = RunMethod::DeleteAll;
    window.options.saveFolder = saved.path();
    QStringList notices;
    // Session notices are gathered here, apart from the window's told list.
    store.Session()->SetNotice([&](const QString& text) { notices << text; });
    ProcessAllAttachments(window, store.Folder());
    // The missing extension is noticed once for the whole run, not per message.
    QCOMPARE(notices.size(), 1);
    const QList<Kept> after = store.Messages();
    // Old copies are marked deleted but stay: First and Third each leave an old copy and add a new
    // one, plus Plain: 2 + 2 + 1 = 5.
    QCOMPARE(after.size(), 5);
    int marked = 0;
    for (const Kept& message : after)
        marked += message.flags.contains("\\Deleted");
    // The two marked are the old copies of First and Third.
    QCOMPARE(marked, 2);
}

void tst_StoreContract::notesStandWhereAttachmentsWere_data() {
    EveryStore();
}

// With notes on, each attachment that leaves a message leaves its note, the
// file it went to named; a later run finds nothing more to take.
void tst_StoreContract::notesStandWhereAttachmentsWere() {
    QFETCH(QString, kind);
    const auto store = MakeStore(kind);
    DeliverThree(*store);
    const QList<Kept> before = store->Messages();
    QTemporaryDir saved;
    QuietRunWindow window;
    window.options.saveFolder = saved.path();
    window.options.leaveNote = true;
    ProcessAllAttachments(window, store->Folder());
    QCOMPARE(window.told, QStringList());

    const QList<Kept> after = store->Messages();
    QCOMPARE(after.size(), 3);
    // An IMAP server lists a changed message last: flags are compared
    // whatever the order.
    QByteArray all;
    // Flags compared as sorted lists of joined strings, since the order of messages may change.
    QStringList flagsBefore, flagsAfter;
    for (int i = 0; i < after.size(); ++i) {
        flagsBefore << before[i].flags.join(' ');
        flagsAfter << after[i].flags.join(' ');
        all += after[i].content;
    }
    flagsBefore.sort();
    flagsAfter.sort();
    QCOMPARE(flagsAfter, flagsBefore);
    // Each saved file must be named in some message by its file URL.
    for (const QString& file : FilesIn(saved.path()).keys())
        QVERIFY2(all.contains("X-Quillmere-Saved-As: " +
                              QUrl::fromLocalFile(saved.path() + '/' + file).toEncoded()),
                 qPrintable(file));
    // One removed header and one placeholder per attachment: a.pdf, b.bin and c.txt make three.
    QCOMPARE(all.count("X-Quillmere-Removed: "), 3);
    QCOMPARE(all.count("[Attachment \""), 3);

    QuietRunWindow again;
    again.options.saveFolder = saved.path();
    int steps = 0;
    // A planning pass over the noted messages must find no step.
    PlanAllAttachments(again, store->Folder(), [&steps](const PlannedStep&) { ++steps; });
    QCOMPARE(steps, 0);
}

// The server's special-use flag marks a trash folder whatever its name.
void tst_StoreContract::aTreePassesByWhatTheServerMarksAsTrash() {
    ImapStore store;
    // Bin is to be passed by; "Work.Projects" must show up nested as Store/Work/Projects.
    store.Server().createMailbox("Bin");
    store.Server().createMailbox("Work.Projects");
    QStringList walked;
    for (const FolderToWalk& folder :
         FoldersToWalk(OpenImapTree(store.Session(), "Store"), "Store", true))
        walked << folder.path;
    // Inbox is walked and Bin is not.
    QCOMPARE(walked, (QStringList{"Store/Inbox", "Store/Work", "Store/Work/Projects"}));
}

void tst_StoreContract::aDryRunNamesWhatTheRunThenDoes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<AttachmentFilters>("filters");
    // Rows: no filter, size, type, name, sender and age.
    const QList<QPair<const char*, AttachmentFilters>> filters = [] {
        QList<QPair<const char*, AttachmentFilters>> rows;
        AttachmentFilters none;
        rows.append({"no filter", none});
        AttachmentFilters size;
        // 65536 bytes: only b.bin at 70000 is larger.
        size.largerThan = 64 * 1024;
        rows.append({"size", size});
        AttachmentFilters type;
        // Types by extension and by MIME pattern, with text/plain kept out.
        type.types = {".pdf", "text/*"};
        type.keepTypes = {"text/plain"};
        rows.append({"type", type});
        AttachmentFilters name;
        // An upper-case pattern; since planned must not be empty, it has to match b.bin regardless
        // of case.
        name.name = "*.BIN";
        rows.append({"name", name});
        AttachmentFilters sender;
        // Matched against the From line, which is rewritten to Bob's only for the New message.
        sender.sender = "bob@";
        rows.append({"sender", sender});
        AttachmentFilters age;
        age.olderThan = Age{2, 'm'};
        rows.append({"age", age});
        return rows;
    }();
    // Each store kind crossed with each filter: 2 × 6 = 12 rows.
    for (const char* kind : {"maildir", "imap"}) {
        for (const auto& [name, filter] : filters)
            QTest::addRow("%s, %s", kind, name) << QString(kind) << filter;
    }
}

// For every filter, the dry run names exactly the files the run then saves
// and counts the messages it then changes, on every store.
void tst_StoreContract::aDryRunNamesWhatTheRunThenDoes() {
    QFETCH(QString, kind);
    QFETCH(AttachmentFilters, filters);
    const auto store = MakeStore(kind);
    // Times relative to now so age filters fall the same way on any day: Old 100 days back, New 10
    // days back.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    store->Deliver(MessageText("Old", "Body", {{"a.pdf", "%PDF-1.4 tiny"}, {"b.bin", Binary}}),
                   {"\\Seen"}, now.addDays(-100));
    QByteArray fromBob =
        MessageText("New", "Body", {{"c.txt", "third\r\n"}, {"d.pdf", "%PDF-1.4 new"}});
    // Works only if MessageText writes exactly this From line.
    fromBob.replace("From: Ann Example <ann@example.org>", "From: Bob <bob@example.net>");
    store->Deliver(fromBob, {}, now.addDays(-10));
    QTemporaryDir saved;
    QuietRunWindow window;
    window.options.saveFolder = saved.path();
    window.options.filters = filters;

    QStringList planned;
    // Plan first, then run on the same store and window, so both see the same messages.
    const RunCounts plan =
        PlanAllAttachments(window, store->Folder(), [&planned](const PlannedStep& step) {
            // Only the file name of each planned saved path is kept, to match FilesIn's keys.
            planned << QFileInfo(step.attachment.savedPath).fileName();
        });
    ProcessAllAttachments(window, store->Folder());
    QCOMPARE(window.told, QStringList());
    planned.sort();
    // Every filter here takes something, and leaves something unless off.
    QVERIFY(!planned.isEmpty());
    // Four attachments in all; every filter here must take fewer.
    QVERIFY(planned.size() < 4 || filters.IsEmpty());
    QCOMPARE(FilesIn(saved.path()).keys(), planned);
    // The plan's count of changed messages must equal the run's.
    QCOMPARE(window.counts.changed, plan.changed);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_StoreContract)
#include "tst_storecontract.moc"
