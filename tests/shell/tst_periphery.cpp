/*
 * Exercises the main window's peripheral features: hiding to and restoring from the tray, the
 * exits that store settings, help opened through the desktop or a fallback window, links opened
 * through the shell, and the About box's layout, looks and buttons. Each test builds a fresh
 * frmMain over a one-folder maildir through Started. initTestCase redirects the config and runtime
 * directories and installs hooks that record every message box in m_messages and every shell open
 * in m_opened. init clears the stored settings and both records, and makes the tray available
 * again, so no test leaks its changes into the next.
 */
#include "MaildirFixture.h"
#include "mailstore/StoreOptions.h"
#include "shell/DesktopSeams.h"
#include "shell/Settings.h"
#include "shell/TrayIcon.h"
#include "shell/Twips.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

const QString ClickToView = QStringLiteral("Quillmere - Click To View");
const QString ClickToHide = QStringLiteral("Quillmere - Click To Hide");
// Compared exactly, spaces and dots included, against the box shown when the shell-open hook
// returns false.
const QString BrowserFailed = QStringLiteral("Initiation of a Browser Failed!  ... ");

} // namespace

class tst_Periphery : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    // initTestCase gives it one folder with an empty name, and every started window opens its
    // root.
    MaildirFixture m_mail;
    QList<MsgBoxRequest> m_messages;
    QStringList m_opened;
    // Returned by the shell-open hook; tests set it to false to take the failure path.
    bool m_shellSucceeds = true;

    // Returns null if Form_Load fails or the window is never exposed, so callers QVERIFY the
    // pointer. The factory given to frmMain opens a namespace over only the fixture's maildir
    // root.
    std::unique_ptr<frmMain> Started() {
        auto window = std::make_unique<frmMain>([root = m_mail.root()] {
            StoreOptions options;
            options.maildirPaths = {root};
            return OpenNamespace(options);
        });
        if (!window->Form_Load())
            return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

    // Reads the Main group under the same organisation and application names that init clears,
    // turning each value into a string so checks compare stored text.
    QMap<QString, QString> StoredSettings() const {
        QSettings store(QStringLiteral("Quillmere"), QStringLiteral("Quillmere"));
        store.beginGroup(QStringLiteral("Main"));
        QMap<QString, QString> values;
        for (const QString& key : store.childKeys())
            values[key] = store.value(key).toString();
        return values;
    }

private slots:
    void initTestCase() {
        // Set before any window or QSettings exists, so settings and runtime files land in the
        // temporary directories for the whole suite.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        m_mail.addFolder(QString());
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_messages << request;
            return MsgAnswer::Ok;
        });
        SetShellOpenHandler([this](const QString& target) {
            m_opened << target;
            return m_shellSucceeds;
        });
    }

    void init() {
        QSettings(QStringLiteral("Quillmere"), QStringLiteral("Quillmere")).clear();
        m_messages.clear();
        m_opened.clear();
        m_shellSucceeds = true;
        // Tests on the no-tray path replace this check; resetting it here makes the tray present
        // again for the next test.
        TrayIcon::SetAvailabilityCheck([] { return true; });
    }

    void trayRoundTrip_data() {
        QTest::addColumn<QString>("sender");

        // sender names either a QAction or a toolbar QToolButton. The test clicks the button if
        // one by that name exists, and otherwise triggers the action.
        QTest::newRow("File menu") << "mActionsTray";
        QTest::newRow("toolbar image") << "Image1(1)";
    }

    void trayRoundTrip() {
        QFETCH(QString, sender);

        const auto window = Started();
        QVERIFY(window);
        // Focus is moved elsewhere first, so the later check shows that restoring from the tray
        // puts focus on cmdActivate.
        window->txtFolderToManage->setFocus();
        if (auto* image = window->findChild<QToolButton*>(sender))
            QTest::mouseClick(image, Qt::LeftButton);
        else
            window->mActionsTray->trigger();
        QVERIFY(window->isHidden());
        QVERIFY(window->TrayX1->Shown());
        QCOMPARE(window->TrayX1->TipText(), ClickToView);

        emit window->TrayX1->Clicked();
        QVERIFY(window->isVisible());
        QVERIFY(!window->TrayX1->Shown());
        QCOMPARE(window->TrayX1->TipText(), ClickToHide);
        QCOMPARE(window->focusWidget(), window->cmdActivate);

        // A click while the window is up puts it away; the icon stays.
        window->TrayX1->SetShown(true);
        emit window->TrayX1->Clicked();
        QVERIFY(window->isHidden());
        QVERIFY(window->TrayX1->Shown());
        QCOMPARE(window->TrayX1->TipText(), ClickToView);
    }

    // A box confirmed while the window waits in the tray closes the last
    // window on screen; the program goes on until one of its exits, which
    // stores the settings.
    void onlyAnExitEndsTheProgram() {
        const auto window = Started();
        QVERIFY(window);
        window->mActionsTray->trigger();
        QVERIFY(window->isHidden());
        // The box is shown and closed while the only other window is hidden, when Qt would by
        // default quit on the last window closed. exec returning 7 from the delayed exit rather
        // than 0 shows the program kept running.
        QTimer::singleShot(0, [] {
            QMessageBox box;
            box.show();
            box.close();
            QTimer::singleShot(100, [] { QCoreApplication::exit(7); });
        });
        QCOMPARE(QCoreApplication::exec(), 7);

        window->StartDate->setDate(QDate(2024, 2, 29));
        // Queued so that exec is running when the exit path ends it. Code 0 and the stored
        // StartDate show that this path saved the settings.
        QTimer::singleShot(0, [&window] { window->mActionsExit->trigger(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(StoredSettings().value("StartDate"), "2024-02-29");
    }

    void withoutATrayTheWindowGoesToTheTaskBar() {
        // With no tray reported, asking for the tray minimises the window to the task bar instead
        // and leaves the icon hidden.
        TrayIcon::SetAvailabilityCheck([] { return false; });
        const auto window = Started();
        QVERIFY(window);
        window->mActionsTray->trigger();
        QVERIFY(window->isVisible());
        QVERIFY(window->isMinimized());
        QVERIFY(!window->TrayX1->Shown());
    }

    void exitImageShutsDownLikeExit_data() {
        QTest::addColumn<QString>("sender");

        QTest::newRow("File menu") << "mActionsExit";
        QTest::newRow("toolbar image") << "Image1(0)";
        // Not an object name: this row presses the shortcut on the active window.
        QTest::newRow("Ctrl+Q") << "Ctrl+Q";
    }

    void exitImageShutsDownLikeExit() {
        QFETCH(QString, sender);

        const auto window = Started();
        QVERIFY(window);
        window->chkDateRange->setChecked(true);
        window->txtFolderToManage->setEditText(QStringLiteral("Store/Inbox"));
        window->move(150, 90);
        if (auto* image = window->findChild<QToolButton*>(sender)) {
            QTest::mouseClick(image, Qt::LeftButton);
        } else if (sender == "Ctrl+Q") {
            window->activateWindow();
            // Key clicks go to the active window, so activation is awaited before the key is sent.
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            window->mActionsExit->trigger();
        }

        QVERIFY(!window->isVisible());
        const QMap<QString, QString> stored = StoredSettings();
        QCOMPARE(stored.value("DateRange"), QString("1"));
        QCOMPARE(stored.value("LogSaves"), QString("0"));
        // The position is stored in twips. The expected value converts the window's actual x
        // rather than the 150 passed to move.
        QCOMPARE(stored.value("ScreenLeft"), QString::number(PixelsToTwips(window->x())));
        QCOMPARE(stored.value("FolderToManage"), QString("11Store/Inbox"));
        QVERIFY(stored.contains("StartDate") && stored.contains("ThruDate"));
    }

    void helpOpensThroughTheDesktopElseInAWindow_data() {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("desktopOpensIt");
        QTest::newRow("Help menu, desktop") << false << true;
        QTest::newRow("F1, desktop") << true << true;
        QTest::newRow("Help menu, no program for it") << false << false;
    }

    void helpOpensThroughTheDesktopElseInAWindow() {
        QFETCH(bool, byKey);
        QFETCH(bool, desktopOpensIt);
        // Laid out beside this suite as the build lays it out beside the
        // program.
        const QString besideUs = QCoreApplication::applicationDirPath() + "/help.html";
        // Removed first because QFile::copy does not overwrite, so a rerun still copies. The macro
        // gives the directory where the build lays out help.html.
        QFile::remove(besideUs);
        QVERIFY(QFile::copy(QStringLiteral(QUILLMERE_PROGRAM_DIR "/help.html"), besideUs));
        const auto window = Started();
        QVERIFY(window);
        // The desktop is always asked first. When it reports failure, help opens in a HelpWindow
        // text browser child instead, and no message box appears.
        m_shellSucceeds = desktopOpensIt;
        if (byKey) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTest::keyClick(window.get(), Qt::Key_F1);
        } else {
            window->mHelpContents->trigger();
        }
        QCOMPARE(m_opened, QStringList{besideUs});
        QVERIFY(m_messages.isEmpty());
        const auto* shown = window->findChild<QTextBrowser*>("HelpWindow");
        QCOMPARE(shown != nullptr, !desktopOpensIt);
        if (shown) {
            QVERIFY(shown->isVisible());
            QVERIFY(shown->toPlainText().startsWith("Quillmere Help"));
        }
        QFile::remove(besideUs);
    }

    void buildLaysOutTheHelpFileBesideTheProgram() {
        // Checks that the help file the build placed is HTML and mentions each listed topic, so
        // the help test has real content to show.
        QFile help(QStringLiteral(QUILLMERE_PROGRAM_DIR "/help.html"));
        QVERIFY2(help.open(QIODevice::ReadOnly), qPrintable(help.fileName()));
        const QByteArray text = help.readAll();
        QVERIFY(text.startsWith("<!DOCTYPE html>"));
        for (const char* topic : {"F) ", "(2)", "--maildir", "Quillmere.conf",
                                  ".cache/quillmere/Opened Attachments", "Attachment Filters"})
            QVERIFY2(text.contains(topic), topic);
    }

    void openWithShell_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("message");

        // An empty target reaches neither the shell hook nor a message box.
        QTest::newRow("empty text does nothing") << "" << false << QStringList{} << "";
        QTest::newRow("opened") << "https://example.org/" << true
                                << QStringList{"https://example.org/"} << "";
        QTest::newRow("failure is reported")
            << "mailto:a@example.org" << false << QStringList{"mailto:a@example.org"}
            << BrowserFailed;
    }

    void openWithShell() {
        QFETCH(QString, target);
        QFETCH(bool, succeeds);
        QFETCH(QStringList, opened);
        QFETCH(QString, message);

        m_shellSucceeds = succeeds;
        OpenWithShell(target);
        QCOMPARE(m_opened, opened);
        // A failure shows exactly one information box with the browser-failure text; a success
        // shows none.
        QCOMPARE(m_messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(m_messages[0].text, message);
            QCOMPARE(m_messages[0].icon, MsgIcon::Information);
        }
    }

    void aboutOpensModallyOverTheWindow() {
        const auto window = Started();
        QVERIFY(window);
        QString caption;
        bool modal = false;
        QRect place;
        // Queued before the About action runs, so it fires once the box's own loop processes
        // events. It records the caption, modality and geometry, then closes the box so the
        // trigger can return.
        QTimer::singleShot(0, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!qobject_cast<frmAbout*>(box))
                return;
            caption = box->windowTitle();
            modal = box->isModal();
            place = box->geometry();
            box->close();
        });
        window->mHelpAbout->trigger();

        QCOMPARE(caption, QString("About Quillmere"));
        QVERIFY(modal);
        // 7095 by 3780 twips, converted to pixels by TwipsSize.
        QCOMPARE(place.size(), TwipsSize(7095, 3780));
        // Within the rounding of odd sizes and the frame around the box.
        QVERIFY2((place.center() - window->geometry().center()).manhattanLength() <= 3,
                 qPrintable(QString("%1,%2").arg(place.center().x()).arg(place.center().y())));
        // No frmAbout is left as a child of the window once the box has closed.
        QVERIFY(!window->findChild<frmAbout*>());
    }

    void aboutControls_data() {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");

        // Each row's tag is the control's object name, which aboutControls reads back through
        // currentDataTag; places are given in twips and converted by TwipsRect.
        const auto row = [](const char* name, const char* className, const QString& caption,
                            QRect place) {
            QTest::newRow(name) << QString::fromLatin1(className) << caption << place;
        };
        row("Image1", "QLabel", "", TwipsRect(60, 90, 705, 705));
        row("Label1", "QLabel", AppTitle, TwipsRect(1800, 150, 5010, 360));
        row("Label2(1)", "QLabel", "For Linux Desktops", TwipsRect(4740, 540, 2055, 225));
        row("Label6", "QLabel", "Attachments out of your mail, in order",
            TwipsRect(240, 810, 4185, 225));
        row("Label7", "QLabel", "Works On Maildir And IMAP Mail Stores !",
            TwipsRect(240, 1050, 4185, 225));
        row("cmdVisitWeb", "QPushButton", "Visit Now", TwipsRect(210, 1960, 1000, 315));
        row("Label3(0)", "QLabel", "INTERNET: https://quillmere.example.org/",
            TwipsRect(1410, 2040, 2775, 195));
        row("cmdEmail", "QPushButton", "Send Now", TwipsRect(210, 2340, 1000, 315));
        row("Label3(1)", "QLabel", "EMAIL: sales@quillmere.example.org",
            TwipsRect(1410, 2370, 2085, 195));
        row("Label5", "QLabel", "*Linux is a registered trademark of Linus Torvalds.",
            TwipsRect(60, 3510, 5595, 225));
    }

    void aboutControls() {
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QRect, place);

        const auto window = Started();
        QVERIFY(window);
        // The box is built but never shown, so the layout under test comes from construction
        // alone.
        frmAbout box(window.get());
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const auto* control = box.findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // Any control that is not a label is treated as a push button, which matches every row
        // whose class is not QLabel.
        QCOMPARE(control->metaObject()->className(), className);
        if (const auto* label = qobject_cast<const QLabel*>(control))
            QCOMPARE(label->text(), caption);
        else
            QCOMPARE(qobject_cast<const QPushButton*>(control)->text(), caption);
        QCOMPARE(control->geometry(), place);
    }

    void aboutLooks() {
        const auto window = Started();
        QVERIFY(window);
        frmAbout box(window.get());
        QVERIFY(!box.Image1->pixmap().isNull());
        // Equal cache keys show the box uses the main window's own icon, not merely an
        // equal-looking one.
        QCOMPARE(box.windowIcon().cacheKey(), window->windowIcon().cacheKey());
        // Equal minimum and maximum sizes mean the box cannot be resized.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QVERIFY(
            !(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(box.Label1->font().family(), QString("Times New Roman"));
        QCOMPARE(box.Label1->font().pointSizeF(), 15.75);
        QVERIFY(box.Label1->font().bold() && box.Label1->font().italic());
        QCOMPARE(box.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QVERIFY(box.Label1->alignment() & Qt::AlignRight);
        QVERIFY(box.Label2.at(1)->font().italic());
        QCOMPARE(box.Label2.at(1)->font().pointSizeF(), 9.0);
        for (const QLabel* note :
             {box.Label6, box.Label7, box.Label5, box.lblPublisher[0], box.lblPublisher[1]}) {
            QCOMPARE(note->font().family(), QString("Small Fonts"));
            QCOMPARE(note->font().pointSizeF(), 6.75);
            QCOMPARE(note->palette().color(QPalette::WindowText), QColor(0, 0, 128));
            QVERIFY(!note->text().isEmpty());
        }
    }

    void aboutButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("messages");

        // Both buttons open their link through the shell hook. A failing hook adds one
        // browser-failure box, and the box closes either way.
        QTest::newRow("Visit Now") << "cmdVisitWeb" << true << WebPageLink << 0;
        QTest::newRow("Visit Now fails") << "cmdVisitWeb" << false << WebPageLink << 1;
        QTest::newRow("Send Now") << "cmdEmail" << true << SalesMailLink << 0;
        QTest::newRow("Send Now fails") << "cmdEmail" << false << SalesMailLink << 1;
    }

    void aboutButtons() {
        QFETCH(QString, button);
        QFETCH(bool, succeeds);
        QFETCH(QString, opened);
        QFETCH(int, messages);

        const auto window = Started();
        QVERIFY(window);
        frmAbout box(window.get());
        box.show();
        m_shellSucceeds = succeeds;
        QTest::mouseClick(box.findChild<QPushButton*>(button), Qt::LeftButton);
        // Exactly one open request per click, for that button's link.
        QCOMPARE(m_opened, QStringList{opened});
        QCOMPARE(m_messages.size(), messages);
        if (messages > 0)
            QCOMPARE(m_messages[0].text, BrowserFailed);
        QVERIFY(!box.isVisible());
    }
};

QTEST_MAIN(tst_Periphery)
#include "tst_periphery.moc"
