#include "DovecotFixture.h"
#include "MaildirFixture.h"
#include "TcpRelay.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/StoreOptions.h"
#include "mailstore/imap/ImapAccount.h"
#include "mailstore/imap/ImapFolder.h"
#include "mailstore/imap/ImapSession.h"
#include "mailstore/imap/ImapTree.h"
#include "mailstore/imap/MailboxName.h"
#include "mailstore/imap/MessageFingerprint.h"
#include "mailstore/imap/PendingReplacement.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

struct Account {
    std::shared_ptr<ImapSession> session;
    std::shared_ptr<ImapFolder> top;
    int passwordAsked = 0;
};

std::unique_ptr<Account> OpenAccount(const QString& url, const QString& trustFile = QString()) {
    auto account = std::make_unique<Account>();
    ImapAccount parsed = ParseImapUrl(url);
    parsed.extraTrustFile = trustFile;
    Account* raw = account.get();
    account->session = std::make_shared<ImapSession>(parsed, [raw](const ImapAccount&) {
        ++raw->passwordAsked;
        return DovecotFixture::password();
    });
    account->top = OpenImapTree(account->session, parsed.Name());
    return account;
}

#define START(server)                                                                              \
    if (!(server).start())                                                                         \
    QFAIL(qPrintable((server).error()))

void DumpTree(MailFolder& folder, const QString& prefix, QStringList& out) {
    const auto folders = folder.Folders();
    for (int i = 1; i <= folders->Count(); ++i) {
        const auto child = folders->Item(i);
        const QString path = prefix + child->Name();
        out << QStringLiteral("%1(%2)").arg(path).arg(child->Items()->Count());
        DumpTree(*child, path + '/', out);
    }
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The attachments' names, or "unreadable". Sizes are left out: the server
// hands out messages stored with bare LF line ends with CRLF.
QStringList AttachmentOutline(ItemCollection& items, int index) {
    QStringList outline;
    try {
        const auto item = items.Item(index);
        for (int i = 1; i <= item->AttachmentCount(); ++i)
            outline << item->AttachmentAt(i)->FileName();
    } catch (const MailStoreError&) {
        outline << QStringLiteral("unreadable");
    }
    return outline;
}

const QByteArray Pdf = "%PDF-1.4 fixture bytes\n" + QByteArray(5000, 'x');

// Each message on the server in UID order: its subject, "+" while it holds
// an attachment.
QStringList ServerOutline(DovecotFixture& server) {
    QStringList outline;
    for (const auto& message : server.messages("INBOX")) {
        const QByteArray& content = message.content;
        const qsizetype at = content.indexOf("Subject: ") + 9;
        outline << QString::fromLatin1(content.mid(at, content.indexOf('\r', at) - at)) +
                       (content.contains(".pdf") ? "+" : "");
    }
    return outline;
}

} // namespace

class tst_ImapStore : public QObject {
    Q_OBJECT

    // Replacements a lost connection left open are kept per account in the
    // cache folder; each test starts without any.
    std::unique_ptr<QTemporaryDir> m_cache;

private slots:
    void init() {
        m_cache = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CACHE_HOME", m_cache->path().toUtf8());
    }
    void accountUrls_data();
    void accountUrls();
    void mailboxNames_data();
    void mailboxNames();
    void folderTree();
    void listingReadsNoMessageWithoutAttachments();
    void readingKeepsUnseenAndBytes();
    void rewriteKeepsFlagsDateAndNumber();
    void changedMeanwhileByAnotherProgram_data();
    void changedMeanwhileByAnotherProgram();
    void withoutUidplusOldCopyStaysMarked();
    void killedServerFailsTheStepAndReconnects();
    void fingerprintReadsLineEndsAsServersSendThem_data();
    void fingerprintReadsLineEndsAsServersSendThem();
    void lostAppendNeverLeavesTwoCopies_data();
    void lostAppendNeverLeavesTwoCopies();
    void aStaleKeptReplacementIsToldAndRemovesNothing();
    void tlsCertificatesAreVerified_data();
    void tlsCertificatesAreVerified();
    void plainLoginOnlyToLoopback();
    void corpusListsLikeMaildir();
    void commandLineOpensAccounts_data();
    void commandLineOpensAccounts();
    void aSilentServerIsLeftOutAtStart_data();
    void aSilentServerIsLeftOutAtStart();
    void aServerThatLetsAConnectionWaitIsTriedOncePerRun();
    void messagesWorkedOnHaveNoName();
};

void tst_ImapStore::accountUrls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("parsed");

    QTest::newRow("imaps") << "imaps://ann@mail.example.org"
                           << "ann@mail.example.org:993 tls";
    QTest::newRow("imap starttls") << "imap://ann@mail.example.org:1143"
                                   << "ann@mail.example.org:1143 starttls";
    QTest::newRow("user with @") << "imaps://ann%40example.org@mail.example.org"
                                 << "ann@example.org@mail.example.org:993 tls";
    QTest::newRow("IPv6 loopback") << "imap://ann@[::1]:10143"
                                   << "ann@::1:10143 starttls";
    QTest::newRow("no user") << "imaps://mail.example.org"
                             << "error: needs a user";
    QTest::newRow("other scheme") << "pop3://ann@mail.example.org"
                                  << "error: not an IMAP";
    QTest::newRow("password in address") << "imaps://ann:hunter2@mail.example.org"
                                         << "error: holds a password";
}

void tst_ImapStore::accountUrls() {
    QFETCH(QString, url);
    QFETCH(QString, parsed);
    try {
        const ImapAccount account = ParseImapUrl(url);
        QCOMPARE(QStringLiteral("%1:%2 %3")
                     .arg(account.Name())
                     .arg(account.port)
                     .arg(account.security == ImapAccount::Security::Tls ? "tls" : "starttls"),
                 parsed);
    } catch (const MailStoreError& error) {
        QVERIFY2(parsed.startsWith("error: ") && error.description().contains(parsed.mid(7)),
                 qPrintable(error.description()));
        QVERIFY(!error.description().contains("hunter2"));
    }
}

void tst_ImapStore::mailboxNames_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("name");

    QTest::newRow("ascii") << QByteArray("Sent Items") << "Sent Items";
    QTest::newRow("umlaut") << QByteArray("Entw&APw-rfe") << "Entwürfe";
    QTest::newRow("ampersand") << QByteArray("R&-D") << "R&D";
    QTest::newRow("japanese") << QByteArray("&ZeVnLIqe-") << "日本語";
    QTest::newRow("unterminated shift") << QByteArray("a&Jjo") << "a&Jjo";
}

void tst_ImapStore::mailboxNames() {
    QFETCH(QByteArray, raw);
    QFETCH(QString, name);
    QCOMPARE(DecodeMailboxName(raw), name);
}

void tst_ImapStore::folderTree() {
    DovecotFixture server;
    START(server);
    server.append("INBOX", MessageText("one", "b"));
    server.append("Work", MessageText("two", "b"));
    server.append("Work.Projects", MessageText("three", "b"));
    server.append("Lists.Qt.dev", MessageText("four", "b"));
    server.createMailbox("Entw&APw-rfe");
    const auto account = OpenAccount(server.url());
    QCOMPARE(account->top->Name(), QStringLiteral("alice@127.0.0.1"));
    QStringList tree;
    DumpTree(*account->top, QString(), tree);
    QCOMPARE(tree, (QStringList{"Entwürfe(0)", "Inbox(1)", "Lists(0)", "Lists/Qt(0)",
                                "Lists/Qt/dev(1)", "Work(1)", "Work/Projects(1)"}));
    QCOMPARE(account->passwordAsked, 1);
}

void tst_ImapStore::listingReadsNoMessageWithoutAttachments() {
    DovecotFixture server;
    START(server);
    const QDateTime internal(QDate(2024, 2, 29), QTime(23, 30, 5), QTimeZone(-8 * 3600));
    server.append("INBOX",
                  "From: =?UTF-8?Q?J=C3=BCrgen?= <j@example.org>\r\nSubject: =?UTF-8?B?SGVsbG8=?= "
                  "=?UTF-8?B?IHdvcmxk?=\r\n\r\nplain\r\n",
                  {"\\Seen"}, internal);
    server.append("INBOX", MessageText("with", "b", {{"a.pdf", Pdf}}), {}, internal);
    const auto account = OpenAccount(server.url());
    const auto items = account->top->Folders()->Item("Inbox")->Items();
    QCOMPARE(items->Count(), 2);
    const qint64 commands = account->session->CommandsSent();
    const auto plain = items->Item(1);
    QCOMPARE(plain->Subject(), QStringLiteral("Hello world"));
    QCOMPARE(plain->SenderName(), QStringLiteral("Jürgen"));
    QCOMPARE(plain->ReceivedTime(), internal);
    QCOMPARE(plain->AttachmentCount(), 0);
    QCOMPARE(account->session->CommandsSent(), commands);
    const auto with = items->Item(2);
    QCOMPARE(with->AttachmentCount(), 1);
    QCOMPARE(with->AttachmentAt(1)->FileName(), QStringLiteral("a.pdf"));
    QCOMPARE(with->AttachmentAt(1)->Size(), Pdf.size());
}

void tst_ImapStore::readingKeepsUnseenAndBytes() {
    DovecotFixture server;
    START(server);
    // Bigger than one partial fetch, so the message arrives in pieces.
    QByteArray big(9 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    server.append("INBOX", MessageText("big", "b", {{"big.bin", big}}), {"\\Flagged"});
    const auto account = OpenAccount(server.url());
    const auto item = account->top->Folders()->Item("Inbox")->Items()->Item(1);
    QTemporaryDir out;
    item->AttachmentAt(1)->SaveAsFile(out.filePath("big.bin"));
    QVERIFY(ReadFile(out.filePath("big.bin")) == big);
    QCOMPARE(server.messages("INBOX").at(0).flags, QByteArrayList{"\\Flagged"});
}

void tst_ImapStore::rewriteKeepsFlagsDateAndNumber() {
    DovecotFixture server;
    START(server);
    const QDateTime internal(QDate(2023, 7, 1), QTime(8, 0, 0), QTimeZone(2 * 3600));
    server.append("INBOX", MessageText("first", "b", {{"a.pdf", Pdf}}));
    const QByteArray original = MessageText("second", "body", {{"a.pdf", Pdf}, {"b.txt", "bee"}});
    server.append("INBOX", original, {"\\Answered", "\\Seen", "$Work"}, internal);
    server.append("INBOX", MessageText("third", "b", {{"c.pdf", Pdf}}));
    const auto before = server.messages("INBOX");

    const auto account = OpenAccount(server.url());
    const auto items = account->top->Folders()->Item("Inbox")->Items();
    auto item = items->Item(2);
    item->AttachmentAt(1)->Delete();
    item->Save();
    item->AttachmentAt(1)->Delete();
    item->Save();

    const auto after = server.messages("INBOX");
    QCOMPARE(after.size(), size_t(3));
    QCOMPARE(after[0].content, before[0].content);
    QCOMPARE(after[1].content, before[2].content);
    const auto& rewritten = after[2];
    QVERIFY(rewritten.uid > before[2].uid);
    QCOMPARE(rewritten.flags, before[1].flags);
    QCOMPARE(rewritten.internalDate, internal);
    QVERIFY(rewritten.content.contains("body"));
    QVERIFY(!rewritten.content.contains("a.pdf") && !rewritten.content.contains("b.txt"));
    // The item is the new message from now on, at its old number.
    QCOMPARE(items->Count(), 3);
    QCOMPARE(items->Item(2)->AttachmentCount(), 0);
    QCOMPARE(items->Item(2)->Subject(), QStringLiteral("second"));
}

void tst_ImapStore::changedMeanwhileByAnotherProgram_data() {
    QTest::addColumn<bool>("expunged");
    QTest::newRow("flagged meanwhile") << false;
    QTest::newRow("expunged meanwhile") << true;
}

void tst_ImapStore::changedMeanwhileByAnotherProgram() {
    QFETCH(bool, expunged);
    DovecotFixture server;
    START(server);
    server.append("INBOX", MessageText("one", "b", {{"a.pdf", Pdf}}), {"\\Seen"});
    const uint32_t uid = server.messages("INBOX").at(0).uid;
    const auto account = OpenAccount(server.url());
    auto item = account->top->Folders()->Item("Inbox")->Items()->Item(1);
    item->AttachmentAt(1)->Delete();
    if (expunged) {
        server.expungeMessage("INBOX", uid);
        try {
            item->Save();
            QFAIL("a message deleted meanwhile was stored again");
        } catch (const MailStoreError& error) {
            QCOMPARE(error.kind(), MailStoreError::Kind::ChangedMeanwhile);
        }
        QCOMPARE(server.messages("INBOX").size(), size_t(0));
        return;
    }
    server.flagMessage("INBOX", uid);
    item->Save();
    const auto stored = server.messages("INBOX");
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].flags, (QByteArrayList{"\\Flagged", "\\Seen"}));
}

void tst_ImapStore::withoutUidplusOldCopyStaysMarked() {
    DovecotFixture server({.uidplus = false});
    START(server);
    server.append("INBOX", MessageText("one", "b", {{"a.pdf", Pdf}}));
    server.append("INBOX", MessageText("two", "b", {{"b.pdf", Pdf}}));
    const auto account = OpenAccount(server.url());
    QStringList notices;
    account->session->SetNotice([&](const QString& text) { notices << text; });
    const auto items = account->top->Folders()->Item("Inbox")->Items();
    for (int index = 1; index <= 2; ++index) {
        auto item = items->Item(index);
        item->AttachmentAt(1)->Delete();
        item->Save();
    }
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().contains("UIDPLUS"));
    const auto stored = server.messages("INBOX");
    QCOMPARE(stored.size(), size_t(4));
    QVERIFY(stored[0].flags.contains("\\Deleted") && stored[1].flags.contains("\\Deleted"));
    QVERIFY(!stored[2].flags.contains("\\Deleted") && !stored[3].flags.contains("\\Deleted"));
    // Changing it again would need the new UID, which the server did not tell.
    QVERIFY_THROWS_EXCEPTION(MailStoreError, items->Item(1)->AttachmentCount());
}

void tst_ImapStore::killedServerFailsTheStepAndReconnects() {
    DovecotFixture server;
    START(server);
    server.append("INBOX", MessageText("one", "b", {{"a.pdf", Pdf}}));
    server.append("INBOX", MessageText("two", "b", {{"b.pdf", Pdf}}));
    const auto before = server.messages("INBOX");
    const auto account = OpenAccount(server.url());
    const auto items = account->top->Folders()->Item("Inbox")->Items();
    auto item = items->Item(1);
    item->AttachmentAt(1)->Delete();
    server.kill();
    QVERIFY_THROWS_EXCEPTION(MailStoreError, item->Save());
    QVERIFY_THROWS_EXCEPTION(MailStoreError, items->Item(2)->AttachmentCount());
    START(server);
    QCOMPARE(server.messages("INBOX").size(), before.size());
    QCOMPARE(server.messages("INBOX")[0].content, before[0].content);
    // The next step connects again, with the password it was given.
    item->Save();
    QCOMPARE(items->Item(2)->AttachmentCount(), 1);
    QCOMPARE(account->passwordAsked, 1);
    QCOMPARE(server.messages("INBOX").size(), before.size());
}

void tst_ImapStore::fingerprintReadsLineEndsAsServersSendThem_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("CRLF already") << QByteArray("a: b\r\n\r\nx\r\n")
                                  << QByteArray("a: b\r\n\r\nx\r\n");
    QTest::newRow("bare LF") << QByteArray("a: b\n\nx\n") << QByteArray("a: b\r\n\r\nx\r\n");
    QTest::newRow("mixed, CR alone kept")
        << QByteArray("a\rb\n\r\n\n") << QByteArray("a\rb\r\n\r\n\r\n");
}

void tst_ImapStore::fingerprintReadsLineEndsAsServersSendThem() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, sent);
    MessageFingerprint whole;
    whole.Add(sent);
    // Byte by byte, so that every CR ends a piece before its LF.
    MessageFingerprint pieces;
    for (const char byte : given)
        pieces.Add(QByteArrayView(&byte, 1));
    QCOMPARE(pieces.Size(), sent.size());
    QCOMPARE(pieces.Digest(), whole.Digest());
}

void tst_ImapStore::lostAppendNeverLeavesTwoCopies_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<TcpRelay::Cut>("cut");
    // The server cannot be reached again until the next operation.
    QTest::addColumn<bool>("awayUntilLater");
    // Meanwhile another program appends a message of the very same size.
    QTest::addColumn<bool>("stranger");
    // The program ends before it reaches the server again; a later run does.
    QTest::addColumn<bool>("nextRun");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("rightAfter");
    QTest::addColumn<QStringList>("inTheEnd");

    const auto reply = TcpRelay::Cut::ReplyLost;
    const auto before = TcpRelay::Cut::BeforeServer;
    QTest::newRow("reply lost, server back at once")
        << QByteArray("APPEND") << reply << false << false << false << true
        << QStringList{"two+", "one"} << QStringList{"two+", "one"};
    QTest::newRow("reply lost, server back later")
        << QByteArray("APPEND") << reply << true << false << false << false
        << QStringList{"one+", "two+", "one"} << QStringList{"two+", "one"};
    QTest::newRow("reply lost, server back for the next run")
        << QByteArray("APPEND") << reply << true << false << true << false
        << QStringList{"one+", "two+", "one"} << QStringList{"two+", "one"};
    QTest::newRow("never arrived, server back at once")
        << QByteArray("APPEND") << before << false << false << false << false
        << QStringList{"one+", "two+"} << QStringList{"one+", "two+"};
    QTest::newRow("never arrived, a stranger of its size arrived")
        << QByteArray("APPEND") << before << false << true << false << false
        << QStringList{"one+", "two+", "stranger"} << QStringList{"one+", "two+", "stranger"};
    QTest::newRow("never arrived, server back later")
        << QByteArray("APPEND") << before << true << false << false << false
        << QStringList{"one+", "two+"} << QStringList{"one+", "two+"};
    QTest::newRow("old copy's expunge never arrived, server back later")
        << QByteArray("EXPUNGE") << before << true << false << false << false
        << QStringList{"one+", "two+", "one"} << QStringList{"two+", "one"};
    QTest::newRow("old copy's expunge never arrived, server back for the next run")
        << QByteArray("EXPUNGE") << before << true << false << true << false
        << QStringList{"one+", "two+", "one"} << QStringList{"two+", "one"};
}

void tst_ImapStore::lostAppendNeverLeavesTwoCopies() {
    QFETCH(QByteArray, command);
    QFETCH(TcpRelay::Cut, cut);
    QFETCH(bool, awayUntilLater);
    QFETCH(bool, stranger);
    QFETCH(bool, nextRun);
    QFETCH(bool, saved);
    QFETCH(QStringList, rightAfter);
    QFETCH(QStringList, inTheEnd);
    DovecotFixture server;
    START(server);
    server.append("INBOX", MessageText("one", "b", {{"a.pdf", Pdf}}));
    server.append("INBOX", MessageText("two", "b", {{"b.pdf", Pdf}}));
    TcpRelay relay(server.port());
    QVERIFY(relay.start());
    auto account = OpenAccount(relay.url());
    auto items = account->top->Folders()->Item("Inbox")->Items();
    auto item = items->Item(1);
    item->AttachmentAt(1)->Delete();
    relay.cutAt(command, cut, [&](qint64 literalSize) {
        if (awayUntilLater)
            relay.refuseConnections(true);
        if (stranger) {
            const QByteArray header = "Subject: stranger\r\n\r\n";
            server.append("INBOX", header + QByteArray(literalSize - header.size(), 's'));
        }
    });
    try {
        item->Save();
        QVERIFY(saved);
    } catch (const MailStoreError& error) {
        QVERIFY2(!saved, qPrintable(error.description()));
        QCOMPARE(error.kind(), MailStoreError::Kind::Unreachable);
        QCOMPARE(error.description().contains("twice"), awayUntilLater);
    }
    QCOMPARE(relay.cuts(), 1);
    QCOMPARE(ServerOutline(server), rightAfter);
    relay.refuseConnections(false);
    // The next connection settles what the cut left open: the next
    // operation's, or the next run's before it lists the folder.
    if (nextRun) {
        item.reset();
        items.reset();
        account.reset();
        account = OpenAccount(relay.url());
    } else {
        QCOMPARE(items->Item(2)->AttachmentCount(), 1);
    }
    QCOMPARE(ServerOutline(server), inTheEnd);
    // Settled at once, the item is the message the server now holds.
    if (!awayUntilLater)
        QCOMPARE(items->Item(1)->AttachmentCount(), saved ? 0 : 1);
    QVERIFY(KeptPendingReplacements(account->session->Account()).empty());
}

void tst_ImapStore::aStaleKeptReplacementIsToldAndRemovesNothing() {
    DovecotFixture server;
    START(server);
    server.append("INBOX", MessageText("one", "b", {{"a.pdf", Pdf}}));
    const ImapAccount account = ParseImapUrl(server.url());
    // Kept by a run against the folder before the server renumbered it.
    KeepPendingReplacement(account,
                           {"INBOX", 7, server.messages("INBOX").at(0).uid, true, 1, 0, {}});
    const auto session = std::make_shared<ImapSession>(
        account, [](const ImapAccount&) { return DovecotFixture::password(); });
    QStringList notices;
    session->SetNotice([&](const QString& text) { notices << text; });
    const auto top = OpenImapTree(session, account.Name());
    QCOMPARE(top->Folders()->Item("Inbox")->Items()->Count(), 1);
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains("twice"), qPrintable(notices.first()));
    QCOMPARE(ServerOutline(server), QStringList{"one+"});
    QVERIFY(KeptPendingReplacements(account).empty());
}

void tst_ImapStore::tlsCertificatesAreVerified_data() {
    QTest::addColumn<bool>("implicitTls");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("imaps, trusted") << true << true;
    QTest::newRow("imaps, self-signed") << true << false;
    QTest::newRow("STARTTLS, trusted") << false << true;
    QTest::newRow("STARTTLS, self-signed") << false << false;
}

void tst_ImapStore::tlsCertificatesAreVerified() {
    QFETCH(bool, implicitTls);
    QFETCH(bool, trusted);
    DovecotFixture server({.tls = true});
    START(server);
    server.append("INBOX", MessageText("one", "b"));
    const QString url = implicitTls
                            ? QStringLiteral("imaps://alice@127.0.0.1:%1").arg(server.tlsPort())
                            : server.url();
    if (trusted) {
        const auto account = OpenAccount(url, server.trustFile());
        QCOMPARE(account->top->Folders()->Item("Inbox")->Items()->Count(), 1);
        return;
    }
    try {
        OpenAccount(url);
        QFAIL("an untrusted certificate was accepted");
    } catch (const MailStoreError& error) {
        QVERIFY2(error.description().contains("127.0.0.1") &&
                     error.description().contains("cannot be trusted"),
                 qPrintable(error.description()));
    }
}

void tst_ImapStore::plainLoginOnlyToLoopback() {
    DovecotFixture server;
    START(server);
    try {
        OpenAccount(QStringLiteral("imap://alice@localhost:%1").arg(server.port()));
        QFAIL("a login went out in clear text");
    } catch (const MailStoreError& error) {
        QVERIFY2(error.description().contains("STARTTLS"), qPrintable(error.description()));
    }
}

void tst_ImapStore::corpusListsLikeMaildir() {
    const QDir corpus(QStringLiteral(QUILLMERE_TESTDATA "/mime"));
    if (!corpus.exists())
        QSKIP("the shared real-world messages are not there");
    DovecotFixture server;
    START(server);
    MaildirFixture maildir;
    const QStringList files = corpus.entryList({"*.eml"}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QByteArray text = ReadFile(corpus.filePath(file));
        server.append("INBOX", text);
        maildir.addMessage(QString(), text);
    }
    const auto account = OpenAccount(server.url());
    const auto imapItems = account->top->Folders()->Item("Inbox")->Items();
    const auto maildirItems = OpenMaildirTree(maildir.root())->Folders()->Item("Inbox")->Items();
    QCOMPARE(imapItems->Count(), maildirItems->Count());
    QStringList differing;
    for (int index = 1; index <= imapItems->Count(); ++index) {
        const QStringList imapNames = AttachmentOutline(*imapItems, index);
        const QStringList localNames = AttachmentOutline(*maildirItems, index);
        // GMime finds no header in a file that starts with a body line; the
        // server's copy then reads as a message without attachments.
        const bool unreadableHere = localNames == QStringList{"unreadable"} && imapNames.isEmpty();
        if (imapNames != localNames && !unreadableHere)
            differing << files[index - 1] + ": " + imapNames.join('|') + " / " +
                             localNames.join('|');
    }
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join('\n')));
}

void tst_ImapStore::commandLineOpensAccounts_data() {
    QTest::addColumn<QString>("passwordCommand");
    QTest::addColumn<QString>("opened");

    QTest::newRow("first line of the command") << "printf 'secret\\nnot this\\n'"
                                               << "Mail(0) | alice@127.0.0.1(1)";
    QTest::newRow("command fails") << "echo hunter2; exit 3"
                                   << "Mail(0) | The password command failed (exit code 3).";
    QTest::newRow("wrong password") << "echo hunter2"
                                    << "Mail(0) | refused";
}

void tst_ImapStore::commandLineOpensAccounts() {
    QFETCH(QString, passwordCommand);
    QFETCH(QString, opened);
    DovecotFixture server;
    START(server);
    server.append("INBOX", MessageText("one", "b"));
    MaildirFixture maildir;
    maildir.addFolder("Mail");
    QCommandLineParser parser;
    AddStoreOptions(parser);
    QVERIFY(parser.parse({"quillmere", "--imap", server.url(), "--maildir",
                          maildir.root() + "/Mail", "--pass-cmd", passwordCommand}));
    const StoreOptions options = StoreOptionsFromParser(parser);
    const auto space = OpenNamespace(options);
    QStringList seen;
    for (int i = 1; i <= space->Folders()->Count(); ++i) {
        const auto store = space->Folders()->Item(i);
        seen << QStringLiteral("%1(%2)")
                    .arg(store->Name())
                    .arg(store->Folders()->Item("Inbox")->Items()->Count());
    }
    seen << space->Unopened();
    const QString said = seen.join(" | ");
    QVERIFY2(said == opened || (opened.endsWith("refused") && said.contains("Logging in")),
             qPrintable(said));
    QVERIFY(!said.contains("hunter2"));
}

void tst_ImapStore::aSilentServerIsLeftOutAtStart_data() {
    QTest::addColumn<QByteArray>("silentAt");
    QTest::addColumn<QString>("step");
    QTest::newRow("never greets") << QByteArray() << "Connecting";
    QTest::newRow("silent at the login") << QByteArray("LOGIN") << "Logging in";
}

// The window's start-up opens the stores as here: a server that takes the
// connection and then says nothing is left out with its reason, in the
// time given, and the other stores open.
void tst_ImapStore::aSilentServerIsLeftOutAtStart() {
    QFETCH(QByteArray, silentAt);
    QFETCH(QString, step);
    DovecotFixture server;
    START(server);
    TcpRelay relay(server.port());
    QVERIFY(relay.start());
    if (silentAt.isEmpty())
        relay.muteConnections(true);
    else
        relay.cutAt(silentAt, TcpRelay::Cut::Silence);
    MaildirFixture maildir;
    maildir.addFolder("Mail");
    QCommandLineParser parser;
    AddStoreOptions(parser);
    QVERIFY(parser.parse({"quillmere", "--imap", relay.url(), "--maildir", maildir.root() + "/Mail",
                          "--pass-cmd", "echo secret", "--imap-timeout", "1"}));
    QCOMPARE(StoreOptionsError(parser), QString());
    const auto space = OpenNamespace(StoreOptionsFromParser(parser));
    QCOMPARE(space->Folders()->Count(), 1);
    QCOMPARE(space->Folders()->Item(1)->Name(), QStringLiteral("Mail"));
    const QString said = space->Unopened().join('\n');
    QVERIFY2(said.startsWith(step) && said.contains("alice@127.0.0.1") &&
                 said.contains("did not answer for 1 second"),
             qPrintable(said));
    QVERIFY(!said.contains("secret"));
}

// A dropped link gets one new connection; a server that lets that one wait
// too fails every later message of the run at once instead of once per
// message, and the next run tries again.
void tst_ImapStore::aServerThatLetsAConnectionWaitIsTriedOncePerRun() {
    DovecotFixture server;
    START(server);
    for (const char* subject : {"one", "two", "three"})
        server.append("INBOX", MessageText(subject, "b", {{"a.pdf", Pdf}}));
    TcpRelay relay(server.port());
    QVERIFY(relay.start());
    const auto account = OpenAccount(relay.url());
    account->session->SetAnswerSeconds(1);
    const auto items = account->top->Folders()->Item("Inbox")->Items();
    relay.cutAt("APPEND", TcpRelay::Cut::Silence, [&](qint64) { relay.muteConnections(true); });
    int unreachable = 0;
    for (int index = 1; index <= items->Count(); ++index) {
        try {
            auto item = items->Item(index);
            item->AttachmentAt(1)->Delete();
            item->Save();
        } catch (const MailStoreError& error) {
            QVERIFY2(error.description().contains("did not answer"),
                     qPrintable(error.description()));
            unreachable += error.kind() == MailStoreError::Kind::Unreachable;
        }
    }
    QCOMPARE(unreachable, 3);
    // The first, and the one that looked whether the APPEND had arrived.
    QCOMPARE(relay.connections(), 2);
    QCOMPARE(ServerOutline(server), (QStringList{"one+", "two+", "three+"}));

    relay.muteConnections(false);
    account->session->StartRun();
    auto item = items->Item(1);
    item->AttachmentAt(1)->Delete();
    item->Save();
    QCOMPARE(relay.connections(), 3);
    QCOMPARE(ServerOutline(server), (QStringList{"two+", "three+", "one"}));
}

// A message is downloaded, and its changed copy written, into the user's
// cache folder without a name: a program killed meanwhile leaves no mail
// behind, there or in the system's temporary folder.
void tst_ImapStore::messagesWorkedOnHaveNoName() {
    DovecotFixture server;
    START(server);
    server.append("INBOX", MessageText("one", "b", {{"a.pdf", Pdf}}));
    QTemporaryDir temporary;
    const QByteArray systemTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.path().toUtf8());
    const auto restored = qScopeGuard([&] { qputenv("TMPDIR", systemTemporary); });
    const QString folder = m_cache->path() + "/quillmere/messages";
    const auto named = [&] {
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        return QDir(folder).entryList(all) + QDir(temporary.path()).entryList(all);
    };
    // Files this process has open in the folder, named or not.
    const auto openInFolder = [&] {
        int count = 0;
        for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System)) {
            char target[4096];
            const ssize_t length =
                ::readlink(qPrintable("/proc/self/fd/" + fd), target, sizeof target - 1);
            if (length > 0 && QString::fromLocal8Bit(target, length).startsWith(folder + '/'))
                ++count;
        }
        return count;
    };

    const auto account = OpenAccount(server.url());
    const auto item = account->top->Folders()->Item("Inbox")->Items()->Item(1);
    QCOMPARE(item->AttachmentCount(), 1);
    QVERIFY(openInFolder() > 0);
    QCOMPARE(named(), QStringList());
    item->AttachmentAt(1)->Delete();
    item->Save();
    QCOMPARE(item->AttachmentCount(), 0);
    QVERIFY(openInFolder() > 0);
    QCOMPARE(named(), QStringList());
    // Readable by the user alone, as the mail itself is.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(folder) & others, QFile::Permissions());
}

QTEST_GUILESS_MAIN(tst_ImapStore)
#include "tst_imapstore.moc"
