/*
 * Checks that an IMAP session given a WindowServerWait keeps the GUI painting while a server reply
 * is delayed, and that a second use of the same connection during that wait is refused. A TcpRelay
 * sits between the session and a Dovecot fixture: holdReplies keeps replies back until release is
 * called. In the first test, a window repainted every 5 ms releases the relay on its first paint
 * once an operation is under way, so paintsDuringWait above zero shows the window was painted
 * during the wait. In the second test, a zero-delay timer fires inside a held wait, calls List on
 * the same session and expects a refusal.
 */
#include "DovecotFixture.h"
#include "MaildirFixture.h"
#include "TcpRelay.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/imap/ImapAccount.h"
#include "mailstore/imap/ImapFolder.h"
#include "mailstore/imap/ImapSession.h"
#include "mailstore/imap/ImapTree.h"
#include "shell/WindowServerWait.h"

#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

// A window asked to repaint all the time; while a server operation is
// under way, its first paint lets the server's held reply through, so the
// operation ends early only when the window was painted during the wait.
class WaitingWindow : public QWidget {
public:
    // The relay is only referenced; each test declares it before the window, so it outlives the
    // window.
    explicit WaitingWindow(TcpRelay& relay) : m_relay(relay) {}

    // Set only around the measured operation, so paints from showing the window or from setup
    // steps neither count nor release the relay.
    bool operationUnderWay = false;
    int paintsDuringWait = 0;

protected:
    // Every paint during the operation calls release, so release may be called more than once per
    // wait.
    void paintEvent(QPaintEvent*) override {
        if (!operationUnderWay)
            return;
        ++paintsDuringWait;
        m_relay.release();
    }

private:
    TcpRelay& m_relay;
};

const QByteArray Pdf = "%PDF-1.4 wait fixture\n" + QByteArray(3000, 'p');

} // namespace

class tst_ServerWait : public QObject {
    Q_OBJECT

private slots:
    void windowPaintsWhileTheServerIsSlow_data();
    void windowPaintsWhileTheServerIsSlow();
    void secondOperationDuringAWaitIsRefused();
};

// Each row names one kind of operation; the test body branches on these exact strings.
void tst_ServerWait::windowPaintsWhileTheServerIsSlow_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("login and folder list") << "login";
    QTest::newRow("listing a folder") << "listing";
    QTest::newRow("reading a message") << "reading";
    QTest::newRow("appending the changed message") << "append";
}

void tst_ServerWait::windowPaintsWhileTheServerIsSlow() {
    QFETCH(QString, operation);
    DovecotFixture server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    server.append("INBOX", MessageText("slow", "body", {{"a.pdf", Pdf}}));
    TcpRelay relay(server.port());
    QVERIFY(relay.start());
    WaitingWindow window(relay);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
    repaint.start(5);

    const auto session = std::make_shared<ImapSession>(
        ParseImapUrl(relay.url()), [](const ImapAccount&) { return DovecotFixture::password(); });
    session->SetServerWait(std::make_shared<WindowServerWait>([] { return false; }));
    std::shared_ptr<ImapFolder> top;
    std::shared_ptr<ItemCollection> items;
    std::unique_ptr<SafeMailItem> item;
    // Steps before the measured one run with replies flowing, so only the operation under test
    // waits on the relay; for "append", the tree is opened, message 1 fetched and its first
    // attachment deleted before replies are held.
    if (operation != "login") {
        top = OpenImapTree(session, QStringLiteral("alice@127.0.0.1"));
        if (operation != "listing") {
            items = top->Folders()->Item("Inbox")->Items();
            item = items->Item(1);
            if (operation == "append")
                item->AttachmentAt(1)->Delete();
        }
    }

    // Replies are held before the flag is set, so the first paint that counts always has a held
    // reply to let through.
    relay.holdReplies();
    window.operationUnderWay = true;
    if (operation == "login")
        top = OpenImapTree(session, QStringLiteral("alice@127.0.0.1"));
    else if (operation == "listing")
        QCOMPARE(top->Folders()->Item("Inbox")->Items()->Count(), 1);
    else if (operation == "reading")
        QCOMPARE(item->AttachmentCount(), 1);
    else
        item->Save();
    window.operationUnderWay = false;

    QVERIFY(window.paintsDuringWait > 0);
    // After the save, INBOX must hold exactly one message, and its text must no longer name the
    // deleted attachment.
    if (operation == "append") {
        const auto stored = server.messages("INBOX");
        QCOMPARE(stored.size(), size_t(1));
        QVERIFY(!stored[0].content.contains("a.pdf"));
    }
}

void tst_ServerWait::secondOperationDuringAWaitIsRefused() {
    DovecotFixture server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    server.append("INBOX", MessageText("one", "body", {{"a.pdf", Pdf}}));
    TcpRelay relay(server.port());
    QVERIFY(relay.start());
    const auto session = std::make_shared<ImapSession>(
        ParseImapUrl(relay.url()), [](const ImapAccount&) { return DovecotFixture::password(); });
    session->SetServerWait(std::make_shared<WindowServerWait>([] { return true; }));
    const auto top = OpenImapTree(session, QStringLiteral("alice@127.0.0.1"));

    // What a click let in during the wait would do: use the same connection.
    QString refusal;
    // A zero-delay single-shot timer fires only when the event loop runs, which here happens
    // inside the held wait of the Count call below.
    QTimer click;
    click.setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout, [&] {
        try {
            session->List();
        } catch (const MailStoreError& error) {
            refusal = error.description();
        }
        // Released after the attempt, so the held reply to Count goes through whether List threw
        // or not.
        relay.release();
    });
    relay.holdReplies();
    click.start(0);
    QCOMPARE(top->Folders()->Item("Inbox")->Items()->Count(), 1);
    // If List had succeeded, refusal would stay empty and this check would fail, printing the
    // empty text.
    QVERIFY2(refusal.contains("still answering"), qPrintable(refusal));
    // The connection carried on undisturbed.
    QCOMPARE(session->List().size(), size_t(1));
}

QTEST_MAIN(tst_ServerWait)
#include "tst_serverwait.moc"
