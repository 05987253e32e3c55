/*
 * Drives the main window's folder browser as a user would and checks where each run of steps
 * leaves it: the folder box's text, whether the folder list is shown and what it holds, and
 * whether the select button is shown and its caption. Run turns one step word into a mouse click,
 * double-click or key press on the live window, so every test needs a shown window from Started.
 * Settings and runtime files go to temporary folders, and every message box is captured in
 * m_messages instead of being shown. Some tests swap the window's namespace for an in-memory one
 * to reach empty, deep or failing stores.
 */
#include "MaildirFixture.h"
#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/StoreOptions.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "shell/DesktopSeams.h"
#include "shell/EstablishInbox.h"
#include "shell/HistoryList.h"
#include "shell/Settings.h"
#include "shell/frmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The caption the select button carries once a step has landed on a folder with no sub-folders, or
// Select has ended the browse, as the rows of steps_data expect.
const QString SaveCaption = QStringLiteral("Save In Dropdown List");

// A folder whose store has gone away since it was listed.
class GoneFolder : public MailFolder {
public:
    QString Name() const override { return QStringLiteral("Gone"); }
    // Both listing calls throw, so any step into this folder reaches the window's error path. The
    // store-failure test expects this text after the window's own prefix.
    std::shared_ptr<FolderCollection> Folders() override {
        throw MailStoreError(QStringLiteral("The mail store has gone away."));
    }
    std::shared_ptr<ItemCollection> Items() override {
        throw MailStoreError(QStringLiteral("The mail store has gone away."));
    }
};

// An empty vector gives a namespace with no stores, which eachBrowseReadsTheCurrentNamespace uses
// to get a shown but empty list.
std::shared_ptr<MailNamespace> NamespaceOf(std::vector<std::shared_ptr<MailFolder>> topLevel) {
    return std::make_shared<MailNamespace>(std::make_shared<FolderCollection>(std::move(topLevel)));
}

// Reads the entries top to bottom, so a comparison checks their order as well as their names.
QStringList Entries(const QListWidget* list) {
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    return names;
}

} // namespace

class tst_Browser : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    // Holds the two store roots, Mailbox and attic, that Opener points at.
    MaildirFixture m_mail;
    // Every message box request the window raised since init. The handler answers Ok, so no box
    // ever waits, and most tests expect this to stay empty.
    QList<MsgBoxRequest> m_messages;

    // Two stores whose names, like the folders below them, sort otherwise
    // when letter case is set aside than in the store's own order.
    NamespaceOpener Opener() const {
        // Plain character order puts 'M' (0x4D) before 'a' (0x61), so the stores come as Mailbox,
        // attic, while the browser lists attic, Mailbox. Under Mailbox/archive the same happens:
        // 2020, Zebra, alpha against 2020, alpha, Zebra.
        return [root = m_mail.root()] {
            StoreOptions options;
            options.maildirPaths = {root + QStringLiteral("/Mailbox"),
                                    root + QStringLiteral("/attic")};
            return OpenNamespace(options);
        };
    }

    // Returns null when Form_Load fails or the window is never exposed, and callers QVERIFY the
    // result. The window must be shown, because the list's visibility and the item rects that
    // clicks aim at only hold for an exposed window.
    std::unique_ptr<frmMain> Started() {
        auto window = std::make_unique<frmMain>(Opener());
        if (!window->Form_Load())
            return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

    // One user step: "browse", "dbl:Name", "hl:Name", "enter:Name", "esc",
    // "select", "type:text", "choose" (the next entry of the drop-down).
    static bool Run(frmMain& window, const QString& step) {
        // The verb is the text before the first colon. The name is everything after it, so
        // "type:/Sent" gives "/Sent" and "browse" gives an empty name.
        const QString verb = step.section(':', 0, 0);
        const QString name = step.section(':', 1);
        QListWidget* list = window.FolderList;
        // Aims at the centre of the entry's rect, or at (-1, -1) when no entry has exactly that
        // text.
        const auto at = [list](const QString& folder) {
            const QList<QListWidgetItem*> found = list->findItems(folder, Qt::MatchExactly);
            return found.isEmpty() ? QPoint(-1, -1)
                                   : list->visualItemRect(found.constFirst()).center();
        };
        if (verb == "browse") {
            QTest::mouseClick(window.cmdBrowseManage, Qt::LeftButton);
        } else if (verb == "dbl" || verb == "hl" || verb == "enter") {
            // A step that cannot be taken returns false and fails the test, instead of clicking at
            // nothing. eachBrowseReadsTheCurrentNamespace relies on this false for an absent
            // entry.
            if (!list->isVisible() || at(name).x() < 0)
                return false;
            // A double-click begins with a click, as a user's does.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(name));
            // "hl" stops after the single click and leaves the entry highlighted without stepping
            // into it.
            if (verb == "dbl")
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at(name));
            if (verb == "enter")
                QTest::keyClick(list, Qt::Key_Return);
        } else if (verb == "keys") {
            // The keyboard alone: arrows move the entry it is on, Enter takes it.
            list->setFocus();
            // Ctrl+Down moves the current entry without selecting it. In the "keys" row, one press
            // moves from attic to Mailbox and Enter opens it. Then "keys:0" takes archive, the
            // first of archive, Inbox, Sent, which gives "Mailbox/archive".
            for (int down = 0; down < name.toInt(); ++down)
                QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
            QTest::keyClick(list, Qt::Key_Return);
        } else if (verb == "esc") {
            QTest::keyClick(list, Qt::Key_Escape);
        } else if (verb == "select") {
            if (!window.cmdSelectFolder->isVisible())
                return false;
            QTest::mouseClick(window.cmdSelectFolder, Qt::LeftButton);
        } else if (verb == "type") {
            // The keys are added to the text already there. In the "typing a path" row, the loaded
            // history text "Mailbox/Sent" plus "x" becomes "Mailbox/Sentx".
            QTest::keyClicks(window.txtFolderToManage, name);
        } else if (verb == "choose") {
            // Down on the combo moves to the next history entry. From "Mailbox/Sent" at index 0,
            // it lands on "attic/Inbox".
            QTest::keyClick(window.txtFolderToManage, Qt::Key_Down);
        } else {
            return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        // Set before any window reads settings, so QSettings and runtime files stay in the
        // temporary folders for the whole run.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        for (const char* folder :
             {"Mailbox/Inbox", "Mailbox/Sent", "Mailbox/archive", "Mailbox/archive/2020",
              "Mailbox/archive/Zebra", "Mailbox/archive/alpha", "Mailbox/archive/alpha/deep",
              "attic/Inbox"})
            m_mail.addFolder(QString::fromLatin1(folder));
        // Records each request and answers Ok, so a message box never blocks a test and can be
        // checked afterwards.
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_messages << request;
            return MsgAnswer::Ok;
        });
    }

    void init() {
        // Each test starts from empty settings with a two-entry history. That makes the folder box
        // open on "Mailbox/Sent", which several rows build on.
        QSettings(QStringLiteral("Quillmere"), QStringLiteral("Quillmere")).clear();
        WriteSetting(
            QStringLiteral("FolderToManage"),
            EncodeHistory({QStringLiteral("Mailbox/Sent"), QStringLiteral("attic/Inbox")}));
        m_messages.clear();
    }

    // text is the folder box's text after the last step.
    void steps_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("button");

        // listed: the entries shown top to bottom, empty when the list is
        // hidden; button: its caption, empty when it is hidden.
        QTest::newRow("browse lists the stores sorted")
            << QStringList{"browse"} << "" << QStringList{"attic", "Mailbox"} << "Select";
        QTest::newRow("down to a folder without sub-folders")
            << QStringList{"browse", "dbl:Mailbox", "dbl:Inbox"} << "Mailbox/Inbox" << QStringList{}
            << SaveCaption;
        QTest::newRow("a level lists its folders sorted")
            << QStringList{"browse", "dbl:Mailbox", "dbl:archive"} << "Mailbox/archive"
            << QStringList{"2020", "alpha", "Zebra"} << "Select";
        QTest::newRow("each sorted entry leads to its own folder")
            << QStringList{"browse", "dbl:Mailbox", "dbl:archive", "dbl:alpha"}
            << "Mailbox/archive/alpha" << QStringList{"deep"} << "Select";
        QTest::newRow("last entry in sorted order")
            << QStringList{"browse", "dbl:Mailbox", "dbl:archive", "dbl:Zebra"}
            << "Mailbox/archive/Zebra" << QStringList{} << SaveCaption;
        QTest::newRow("Enter steps down like a double-click")
            << QStringList{"browse", "enter:attic", "enter:Inbox"} << "attic/Inbox" << QStringList{}
            << SaveCaption;
        // Current starts on the first entry of each level, whether or not that entry is
        // highlighted.
        QTest::newRow("Enter takes the entry the keyboard is on, highlighted or not")
            << QStringList{"browse", "keys:1", "keys:0"} << "Mailbox/archive"
            << QStringList{"2020", "alpha", "Zebra"} << "Select";
        QTest::newRow("Select on a folder with sub-folders ends there")
            << QStringList{"browse", "dbl:Mailbox", "hl:archive", "select"} << "Mailbox/archive"
            << QStringList{} << SaveCaption;
        // The double-click on archive replaced the list with archive's folders, so nothing there
        // is highlighted and Select keeps "Mailbox/archive".
        QTest::newRow("Select with nothing highlighted keeps the listed folder")
            << QStringList{"browse", "dbl:Mailbox", "dbl:archive", "select"} << "Mailbox/archive"
            << QStringList{} << SaveCaption;
        QTest::newRow("Browse again starts over")
            << QStringList{"browse", "dbl:Mailbox", "dbl:archive", "browse"} << ""
            << QStringList{"attic", "Mailbox"} << "Select";
        QTest::newRow("Esc hides the list, the button still selects")
            << QStringList{"browse", "dbl:Mailbox", "hl:Sent", "esc"} << "Mailbox" << QStringList{}
            << "Select";
        QTest::newRow("Select after Esc takes the highlighted entry")
            << QStringList{"browse", "dbl:Mailbox", "hl:Sent", "esc", "select"} << "Mailbox/Sent"
            << QStringList{} << SaveCaption;
        QTest::newRow("typing while browsing ends it")
            << QStringList{"browse", "dbl:Mailbox", "type:/Sent"} << "Mailbox/Sent" << QStringList{}
            << SaveCaption;
        QTest::newRow("typing a path")
            << QStringList{"type:x"} << "Mailbox/Sentx" << QStringList{} << SaveCaption;
        // An empty button means hidden: choosing from the drop-down ends the browse without the
        // select button, unlike the rows that end on SaveCaption.
        QTest::newRow("choosing from the drop-down leaves the browser idle")
            << QStringList{"browse", "dbl:Mailbox", "choose"} << "attic/Inbox" << QStringList{}
            << "";
    }

    void steps() {
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        QFETCH(QString, button);

        // A fresh window per row, so no row inherits another's browse state.
        const auto window = Started();
        QVERIFY(window);
        for (const QString& step : steps)
            QVERIFY2(Run(*window, step), qPrintable(step));

        QCOMPARE(window->txtFolderToManage->currentText(), text);
        QCOMPARE(window->FolderList->isVisible(), !listed.isEmpty());
        if (!listed.isEmpty()) {
            QCOMPARE(Entries(window->FolderList), listed);
            QVERIFY(window->FolderList->isEnabled());
        }
        QCOMPARE(window->cmdSelectFolder->isVisible(), !button.isEmpty());
        if (!button.isEmpty())
            QCOMPARE(window->cmdSelectFolder->text(), button);
        // No row may raise a message box.
        QVERIFY(m_messages.isEmpty());
    }

    void startsIdleAfterTheHistoryIsLoaded() {
        const auto window = Started();
        QVERIFY(window);
        // The first history entry written in init is what the folder box shows at start.
        QCOMPARE(window->txtFolderToManage->currentText(), QString("Mailbox/Sent"));
        QVERIFY(!window->FolderList->isVisible());
        QVERIFY(!window->cmdSelectFolder->isVisible());
    }

    void browseEmptiesTheStatusLine() {
        const auto window = Started();
        QVERIFY(window);
        // Puts text in the status line so the test can show that browse clears it.
        window->lblCount->setText(QStringLiteral("3 of 9 messages"));
        QVERIFY(Run(*window, "browse"));
        QCOMPARE(window->lblCount->text(), QString());
    }

    void saveInDropdownListRecordsThePath() {
        const auto window = Started();
        QVERIFY(window);
        for (const char* step : {"browse", "dbl:attic", "dbl:Inbox", "select"})
            QVERIFY2(Run(*window, step), step);

        QVERIFY(!window->cmdSelectFolder->isVisible());
        QVERIFY(!window->FolderList->isVisible());
        QCOMPARE(window->cmdSelectFolder->text(), QString("Select"));
        // The selected path moves to the front of the history without being added twice. The two
        // seeded entries stay two, and the setting is rewritten in the new order.
        QCOMPARE(window->txtFolderToManage->itemText(0), QString("attic/Inbox"));
        QCOMPARE(window->txtFolderToManage->count(), 2);
        QCOMPARE(ReadSetting(QStringLiteral("FolderToManage"), QString()),
                 EncodeHistory({"attic/Inbox", "Mailbox/Sent"}));
    }

    void browsedPathResolvesToTheChosenFolder() {
        const auto window = Started();
        QVERIFY(window);
        for (const char* step : {"browse", "dbl:Mailbox", "dbl:archive", "dbl:alpha", "dbl:deep"})
            QVERIFY2(Run(*window, step), step);

        // The browsed text is fed to EstablishInbox, the resolver, to show that it names the
        // folder that was reached.
        window->Folder.FolderPathToOpen = window->txtFolderToManage->currentText();
        EstablishInbox(window->Folder, Opener());
        QVERIFY(!window->Folder.FolderNotFound);
        QCOMPARE(window->Folder.TargetFolder->Name(), QString("deep"));
    }

    void topLevelFolderWithoutSubFoldersIsNoPath() {
        // A store with no sub-folders still gives a path and the save caption, but resolving it
        // fails and raises one message naming it.
        const auto lonely = NamespaceOf({std::make_shared<MaildirFolder>("Lonely", QString())});
        const auto window = Started();
        QVERIFY(window);
        window->Folder.OutlookNamespace = lonely;
        QVERIFY(Run(*window, "browse"));
        QVERIFY(Run(*window, "dbl:Lonely"));
        QCOMPARE(window->txtFolderToManage->currentText(), QString("Lonely"));
        QCOMPARE(window->cmdSelectFolder->text(), SaveCaption);

        window->Folder.FolderPathToOpen = window->txtFolderToManage->currentText();
        EstablishInbox(window->Folder, [lonely] { return lonely; });
        QVERIFY(window->Folder.FolderNotFound);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].text.contains("Lonely"));
    }

    void aNewLevelStartsAtItsTop() {
        const auto big = std::make_shared<MaildirFolder>("Big", QString());
        // arg(i, 2, 10, '0') pads 5 to "05", so the 40 names sort in number order and overflow the
        // list, which then scrolls.
        for (int i = 0; i < 40; ++i)
            big->Child(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')));
        for (int i = 0; i < 40; ++i)
            big->Child("f39")->Child(QStringLiteral("g%1").arg(i, 2, 10, QLatin1Char('0')));
        const auto window = Started();
        QVERIFY(window);
        window->Folder.OutlookNamespace = NamespaceOf({big});
        QVERIFY(Run(*window, "browse"));
        QVERIFY(Run(*window, "dbl:Big"));
        window->FolderList->scrollToBottom();
        QVERIFY(window->FolderList->verticalScrollBar()->value() > 0);
        // After scrolling to the bottom, stepping into f39 must reset the view to its first entry,
        // g00, with the scroll bar at 0.
        QVERIFY(Run(*window, "dbl:f39"));
        QCOMPARE(window->FolderList->item(0)->text(), QString("g00"));
        QCOMPARE(window->FolderList->verticalScrollBar()->value(), 0);
    }

    void eachBrowseReadsTheCurrentNamespace() {
        const auto window = Started();
        QVERIFY(window);
        QVERIFY(Run(*window, "browse"));
        QCOMPARE(window->FolderList->count(), 2);

        // The second browse reads this empty namespace: the list is shown but empty, attic can no
        // longer be found, and no message is raised.
        window->Folder.OutlookNamespace = NamespaceOf({});
        QVERIFY(Run(*window, "browse"));
        QVERIFY(window->FolderList->isVisible());
        QCOMPARE(window->FolderList->count(), 0);
        QVERIFY(!Run(*window, "dbl:attic"));
        QVERIFY(m_messages.isEmpty());
    }

    void storeFailureSaysSoAndLeavesTheBrowserIdle_data() {
        QTest::addColumn<QStringList>("steps");

        QTest::newRow("double-click") << QStringList{"browse", "dbl:Gone"};
        QTest::newRow("Enter") << QStringList{"browse", "enter:Gone"};
        QTest::newRow("Select") << QStringList{"browse", "hl:Gone", "select"};
    }

    // Each of the three ways into the failing folder must raise exactly one Information message
    // with the window's prefix, and hide both the list and the button.
    void storeFailureSaysSoAndLeavesTheBrowserIdle() {
        QFETCH(QStringList, steps);

        const auto window = Started();
        QVERIFY(window);
        window->Folder.OutlookNamespace = NamespaceOf({std::make_shared<GoneFolder>()});
        for (const QString& step : steps)
            QVERIFY2(Run(*window, step), qPrintable(step));

        QVERIFY(!window->FolderList->isVisible());
        QVERIFY(!window->cmdSelectFolder->isVisible());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text,
                 QString("The mail folders could not be listed. The mail store has gone away."));
        QCOMPARE(m_messages[0].icon, MsgIcon::Information);
    }
};

QTEST_MAIN(tst_Browser)
#include "tst_browser.moc"
