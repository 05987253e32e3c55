/*
 * Checks the main window frmMain as a whole: where each control sits and what it shows, colours,
 * fonts and menus, how Form_Load restores stored settings and the window's place, what closing
 * writes back, and how start refuses a second copy or a missing mail store. Started builds a
 * window over the maildir at the fixture root and runs Form_Load, giving null when the start is
 * refused; most tests then read its controls or the stored settings. Settings, the lock folder and
 * the cache go to temporary folders, each test begins with no settings file, and message boxes are
 * recorded and answered Ok unless a test puts in its own handler.
 */
#include "MaildirFixture.h"
#include "mailstore/StoreOptions.h"
#include "processing/OpenedAttachmentPath.h"
#include "shell/DesktopSeams.h"
#include "shell/HistoryList.h"
#include "shell/Settings.h"
#include "shell/TrayIcon.h"
#include "shell/Twips.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Reminder shown at start when logging of saves is on but no log file is set.
const QString LogFileMessage =
    QStringLiteral("You must specify your log file.  See the File Menu.");
// Start of each message about a store that could not be opened; the reasons follow it.
const QString StoreMessage = QStringLiteral("Quillmere could not open your mail store ... ");
// Marker for "expect the centred coordinate" in windowPlace; no real position in the rows uses it.
constexpr int Centred = INT_MIN;

// The text a user sees on a control; QAbstractButton covers push, radio, check and tool buttons,
// and any other kind gives an empty text.
QString Caption(const QWidget* control) {
    if (const auto* frame = qobject_cast<const QGroupBox*>(control))
        return frame->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* box = qobject_cast<const QComboBox*>(control))
        return box->currentText();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return QString();
}

// What the program writes to standard error while the call runs.
template <typename Call> QByteArray StandardError(Call call) {
    QTemporaryFile capture;
    if (!capture.open())
        qFatal("no temporary file for standard error");
    // Flushed first so that output buffered before the call does not land in the capture.
    std::fflush(stderr);
    // The real standard error is kept so that it can be put back.
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    call();
    // Flushed again before restoring, or output of the call still in the buffer would go to the
    // real stream after the capture is read.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // Back to the start so readAll returns everything captured.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

class tst_frmMain : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Runtime folder holding the single-instance lock file.
    QTemporaryDir m_runtime;
    // Cache folder under which OpenedAttachmentsFolder lies.
    QTemporaryDir m_cache;
    // The maildir every window here opens, unless a test builds its own opener.
    MaildirFixture m_mail;
    // Every message box request in order, with its text, icon and buttons.
    QList<MsgBoxRequest> m_messages;

    // The settings file inside the temporary config folder.
    QString ConfPath() const {
        return m_config.path() + QStringLiteral("/Quillmere/Quillmere.conf");
    }

    // nullopt means the file does not exist at all, which tests use to prove a start wrote
    // nothing.
    std::optional<QByteArray> ConfBytes() const {
        QFile file(ConfPath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    // The path is captured by value, so the opener does not depend on the caller's string.
    NamespaceOpener MaildirOpener(const QString& path) const {
        return [path] {
            StoreOptions options;
            options.maildirPaths = {path};
            return OpenNamespace(options);
        };
    }

    std::unique_ptr<frmMain> Started() {
        auto window = std::make_unique<frmMain>(MaildirOpener(m_mail.root()));
        // A refused start gives null, which tests check with QVERIFY(window).
        if (!window->Form_Load())
            return nullptr;
        return window;
    }

    // Where a centred window's top left lies on the primary screen, by integer division: a 1920 ×
    // 1080 screen and a 700 × 600 window give (610, 240).
    static QRect Centre(const frmMain& window) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return QRect((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2,
                     window.width(), window.height());
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        m_mail.addFolder(QString());
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_messages << request;
            return MsgAnswer::Ok;
        });
    }

    void init() {
        // The file is removed as well as cleared, so ConfBytes can tell whether the test itself
        // wrote one.
        QFile::remove(ConfPath());
        QSettings(QStringLiteral("Quillmere"), QStringLiteral("Quillmere")).clear();
        m_messages.clear();
    }

    void controls_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");

        // shown and enabled default to true; the row name is also the control's object name, which
        // controls() looks up through the data tag.
        const auto row = [](const char* name, const char* holder, const char* className,
                            const QString& caption, QRect place, bool shown = true,
                            bool enabled = true) {
            QTest::newRow(name) << QString::fromLatin1(holder) << QString::fromLatin1(className)
                                << caption << place << shown << enabled;
        };
        row("ToolBar", "ClientArea", "QFrame", "", TwipsRect(50, 30, 9980, 390));
        row("Image1(0)", "ToolBar", "QToolButton", "", TwipsRect(30, 0, 360, 330));
        row("Image1(1)", "ToolBar", "QToolButton", "", TwipsRect(420, 0, 360, 330));
        row("fmeAutoReply", "ClientArea", "QGroupBox", "", TwipsRect(30, 420, 10005, 7995));
        row("Frame2", "fmeAutoReply", "QGroupBox",
            "1) Choose The Email Folder On Which You Wish To Operate ...",
            TwipsRect(180, 180, 9585, 2025));
        row("txtFolderToManage", "Frame2", "QComboBox", "", TwipsRect(180, 540, 9345, 315));
        // cmdSelectFolder, FolderList and cmdBrowseFolders exist but are hidden.
        row("cmdSelectFolder", "Frame2", "QPushButton", "Select", TwipsRect(6750, 180, 1875, 315),
            false);
        row("cmdBrowseManage", "Frame2", "QPushButton", "Browse", TwipsRect(8730, 180, 795, 315));
        row("FolderList", "Frame2", "QListWidget", "", TwipsRect(180, 900, 9315, 1005), false);
        row("lblInstructions", "Frame2", "QLabel",
            "Here's the easy steps to using Quillmere.  1) Choose the email message folder you "
            "wish to manage.  2) Choose the way you wish to deal with attachments that are "
            "found.  3) Optionally set date boundaries for your processing.  4) Start processing !",
            TwipsRect(450, 1020, 8625, 825));
        row("fmeActions", "fmeAutoReply", "QGroupBox",
            "2) Select The Desired Method For Processing Your Attachments ...",
            TwipsRect(180, 2310, 9615, 1950));
        row("optActions(0)", "fmeActions", "QRadioButton", "Delete All Attachments.",
            TwipsRect(150, 360, 2055, 195));
        row("cmdBrowseSaveFolder", "fmeActions", "QPushButton", "Browse",
            TwipsRect(8730, 630, 795, 315));
        row("optActions(1)", "fmeActions", "QRadioButton",
            "Save All Attachments In The Following Default File Folder.",
            TwipsRect(150, 750, 4395, 195));
        row("txtSaveFolder", "fmeActions", "QComboBox", "", TwipsRect(420, 990, 9105, 315));
        row("optActions(2)", "fmeActions", "QRadioButton",
            "Be Prompted For The Desired Action (Delete Or Save) On Each Attachment ... The File "
            "Folder Above Can Be Used As The Default Folder Within Which To Save Each Attachment "
            "Or You Can Browse For The File Folder On Each Attachment.",
            TwipsRect(150, 1440, 9375, 435));
        row("Frame1", "fmeAutoReply", "QGroupBox",
            "3) Optionally Restrict Processing To Messages Received Within The Following Date "
            "Range ...",
            TwipsRect(180, 4365, 9615, 720));
        row("chkDateRange", "Frame1", "QCheckBox", "Use Date Range ==>",
            TwipsRect(210, 370, 1815, 255));
        row("Label4", "Frame1", "QLabel", "Start Date:", TwipsRect(2250, 390, 795, 255));
        row("StartDate", "Frame1", "QDateEdit", "", TwipsRect(3060, 360, 1275, 285));
        row("Label6", "Frame1", "QLabel", "Thru Date:", TwipsRect(4500, 390, 825, 255));
        row("ThruDate", "Frame1", "QDateEdit", "", TwipsRect(5310, 360, 1275, 285));
        row("Frame3", "fmeAutoReply", "QGroupBox", "4) Process Your Attachments ...",
            TwipsRect(180, 5160, 9585, 585));
        row("chkLogSaves", "Frame3", "QCheckBox", "Log Attachment Saves",
            TwipsRect(4860, 240, 2025, 225));
        row("cmdActivate", "Frame3", "QPushButton", "Process Your Attachments",
            TwipsRect(7200, 180, 2295, 330));
        // The status frame and each control in it start disabled.
        row("fmeStatus", "fmeAutoReply", "QGroupBox", "Status of Email Attachment Processing ...",
            TwipsRect(180, 5790, 9585, 1875), true, false);
        row("lblCount", "fmeStatus", "QLabel", "", TwipsRect(150, 270, 6765, 315), true, false);
        row("cmdCancel", "fmeStatus", "QPushButton", "Cancel Attachment Processing",
            TwipsRect(7050, 270, 2445, 315), true, false);
        row("lblGeneral(1)", "fmeStatus", "QLabel", "Subject Of eMail Message Being Processed ...",
            TwipsRect(180, 660, 4515, 225), true, false);
        row("txteMailMessageSubject", "fmeStatus", "QLineEdit", "", TwipsRect(150, 870, 9135, 315),
            true, false);
        row("lblGeneral(3)", "fmeStatus", "QLabel", "Filename Of Attachment Being Processed ...",
            TwipsRect(180, 1230, 4515, 225), true, false);
        row("txtAttachmentFilename", "fmeStatus", "QLineEdit", "", TwipsRect(150, 1470, 9135, 315),
            true, false);
        row("imgTrayIcon", "ClientArea", "QLabel", "", TwipsRect(11700, 5850, 240, 240));
        row("cmdBrowseFolders", "ClientArea", "QPushButton", "Browse Mail Folders",
            TwipsRect(11700, 6300, 1875, 315), false);
    }

    void controls() {
        QFETCH(QString, holder);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);

        const auto window = Started();
        QVERIFY(window);
        // The data tag is the object name, so each row name must match a control exactly.
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const auto* control = window->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->parentWidget()->objectName(), holder);
        QCOMPARE(control->metaObject()->className(), className);
        QCOMPARE(Caption(control), caption);
        QCOMPARE(control->geometry(), place);
        // Asked against the window, so the check works although the window is never shown.
        QCOMPARE(control->isVisibleTo(window.get()), shown);
        QCOMPARE(control->isEnabled(), enabled);
    }

    void window() {
        const auto window = Started();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), AppTitle);
        QVERIFY(!window->windowIcon().isNull());
        // The window has a fixed size: no maximize button, and its minimum and maximum sizes are
        // equal.
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        // Activating the layout settles the sizes before they are measured.
        window->layout()->activate();
        QCOMPARE(window->centralWidget()->size(), TwipsSize(10080, 8445));
        // The height is the client area plus the menu bar; nothing else takes room.
        QCOMPARE(window->height(), window->centralWidget()->height() + window->menuBar()->height());

        QVERIFY(window->Image1[0]->toolTip() == " Exit from Program");
        QVERIFY(window->Image1[1]->toolTip() == "  Send Quillmere To The System Tray  ");
        QVERIFY(!window->Image1[0]->icon().isNull() && !window->Image1[1]->icon().isNull());
        QVERIFY(!window->lblDesc->text().isEmpty());
        QVERIFY(window->lblDesc->alignment() & Qt::AlignRight);
        QVERIFY(window->lblInstructions->wordWrap());
        QVERIFY(window->FolderList->isSortingEnabled());
        // Right to left puts the check box after its caption.
        QCOMPARE(window->chkLogSaves->layoutDirection(), Qt::RightToLeft);
        for (QComboBox* box : {window->txtFolderToManage, window->txtSaveFolder}) {
            QVERIFY(box->isEditable());
            // NoInsert keeps Return from adding typed text to the list; the list comes from the
            // stored history.
            QCOMPARE(box->insertPolicy(), QComboBox::NoInsert);
        }
        for (QDateEdit* picker : {window->StartDate, window->ThruDate}) {
            QVERIFY(picker->calendarPopup());
            QCOMPARE(picker->toolTip(),
                     QString("Date Of The Shipping Charge ... or ... Date Range Start Date"));
            QVERIFY(picker->displayFormat().contains("yyyy"));
        }
        QCOMPARE(window->imgTrayIcon->pixmap().size(), TwipsSize(240, 240));
    }

    void colours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("bold");

        QTest::newRow("Frame2") << "Frame2" << QPalette::WindowText << QColor(0, 0, 128) << true;
        QTest::newRow("fmeActions")
            << "fmeActions" << QPalette::WindowText << QColor(64, 0, 0) << true;
        QTest::newRow("Frame1") << "Frame1" << QPalette::WindowText << QColor(0, 64, 64) << true;
        QTest::newRow("Frame3") << "Frame3" << QPalette::WindowText << QColor(0, 0, 64) << true;
        QTest::newRow("fmeStatus")
            << "fmeStatus" << QPalette::WindowText << QColor(128, 128, 0) << true;
        QTest::newRow("lblDesc") << "lblDesc" << QPalette::WindowText << QColor(64, 64, 64) << true;
        QTest::newRow("lblInstructions")
            << "lblInstructions" << QPalette::WindowText << QColor(64, 64, 0) << true;
        QTest::newRow("lblGeneral(1)")
            << "lblGeneral(1)" << QPalette::WindowText << QColor(128, 128, 0) << false;
        QTest::newRow("cmdBrowseManage")
            << "cmdBrowseManage" << QPalette::Button << QColor(224, 224, 224) << false;
        QTest::newRow("cmdActivate")
            << "cmdActivate" << QPalette::Button << QColor(224, 224, 224) << false;
        QTest::newRow("lblCount") << "lblCount" << QPalette::Window << QColor(255, 255, 192)
                                  << false;
        QTest::newRow("cmdCancel")
            << "cmdCancel" << QPalette::Button << QColor(255, 255, 192) << false;
        // A frame's caption colour and weight stay with the caption.
        QTest::newRow("chkDateRange in Frame1")
            << "chkDateRange" << QPalette::WindowText
            << QGuiApplication::palette().color(QPalette::WindowText) << false;
        QTest::newRow("Label4 in Frame1")
            << "Label4" << QPalette::WindowText
            << QGuiApplication::palette().color(QPalette::WindowText) << false;
        QTest::newRow("txtFolderToManage in Frame2")
            << "txtFolderToManage" << QPalette::Text
            << QGuiApplication::palette().color(QPalette::Text) << false;
    }

    void colours() {
        QFETCH(QString, name);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(QColor, colour);
        QFETCH(bool, bold);

        frmMain window(MaildirOpener(m_mail.root()));
        // Polishing applies style and palette before the colours are read.
        window.ensurePolished();
        const auto* control = window.findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->palette().color(QPalette::Active, role), colour);
        QCOMPARE(control->font().bold(), bold);
    }

    void fonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("points");

        QTest::newRow("lblDesc") << "lblDesc"
                                 << "Palatino Linotype" << 12.0;
        QTest::newRow("lblInstructions") << "lblInstructions"
                                         << "Times New Roman" << 11.25;
    }

    void fonts() {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(qreal, points);

        frmMain window(MaildirOpener(m_mail.root()));
        const auto* control = window.findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->font().family(), family);
        QCOMPARE(control->font().pointSizeF(), points);
    }

    void menus() {
        frmMain window(MaildirOpener(m_mail.root()));
        QCOMPARE(window.menuBar()->font().family(), QString("Tahoma"));
        QCOMPARE(window.menuBar()->font().pointSizeF(), 8.25);

        QStringList entries;
        for (const QAction* menu : window.menuBar()->actions()) {
            // Each menu is listed as object name and title, followed by its entries with
            // separators as "-", so one comparison checks names, texts and order.
            entries << menu->menu()->objectName() + '=' + menu->text();
            QCOMPARE(menu->menu()->font().family(), QString("Tahoma"));
            for (const QAction* entry : menu->menu()->actions())
                entries << entry->objectName() + '=' + (entry->isSeparator() ? "-" : entry->text());
        }
        QCOMPARE(
            entries,
            QStringList({"Actions=&File", "mActionsTray=Send Quillmere To The System &Tray",
                         "HoldLog=-", "mFileLogLocation=Specify File For Logging Attachment Saves",
                         "mActionsFilters=Attachment &Filters...",
                         "mActionsNote=Leave A Note Where An Attachment Was", "Hold100=-",
                         "mActionsExit=E&xit", "mHelp=&Help", "mHelpContents=Help File &Contents",
                         "mHelpAbout=&About Quillmere"}));
    }

    void firstStartWithAnEmptyStore() {
        const auto window = Started();
        QVERIFY(window);
        QVERIFY(m_messages.isEmpty());
        // A store with no mail still gives a namespace.
        QVERIFY(window->Folder.OutlookNamespace);
        QCOMPARE(window->geometry(), Centre(*window));
        // With nothing stored both dates are today.
        QCOMPARE(window->StartDate->date(), QDate::currentDate());
        QCOMPARE(window->ThruDate->date(), QDate::currentDate());
        // StartDateText and ThruDateText hold the texts the pickers show.
        QCOMPARE(window->StartDateText, window->StartDate->text());
        QCOMPARE(window->ThruDateText, window->ThruDate->text());
        QVERIFY(!window->chkLogSaves->isChecked());
        QVERIFY(!window->chkDateRange->isChecked());
        QCOMPARE(window->txtFolderToManage->count(), 0);
        QCOMPARE(window->txtFolderToManage->currentText(), QString());
        QCOMPARE(window->txtSaveFolder->count(), 0);
        QCOMPARE(window->txtSaveFolder->currentText(), QString());
        QVERIFY(!window->optActions[0]->isChecked());
        QVERIFY(!window->optActions[1]->isChecked());
        // With nothing stored the third method, a prompt on each attachment, is chosen.
        QVERIFY(window->optActions[2]->isChecked());
        QVERIFY(!window->ProcessingActive);
        QVERIFY(!window->TrayX1->Shown());
        QVERIFY(!window->TrayX1->Picture().isNull());
        // The start itself writes no settings file; the settings are written on close.
        QVERIFY(!ConfBytes().has_value());
    }

    void restoresStoredValues() {
        // A log file is set, so the log reminder does not come up.
        WriteSetting("LogFile", "/tmp/saves.txt");
        WriteSetting("LogSaves", "1");
        WriteSetting("DateRange", "1");
        // Dates are stored as yyyy-MM-dd; 29 February 2024 is a valid date.
        WriteSetting("StartDate", "2024-02-29");
        WriteSetting("ThruDate", "2025-12-31");
        WriteSetting("ScreenLeft", "1500");
        WriteSetting("ScreenTop", "3000");
        WriteSetting("FolderToManage", EncodeHistory({"Mailbox/Inbox", "Mailbox/Sent"}));
        WriteSetting("SaveFolder", EncodeHistory({"/home/me/saved/"}));

        const auto window = Started();
        QVERIFY(window);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(window->chkLogSaves->isChecked());
        QVERIFY(window->chkDateRange->isChecked());
        QCOMPARE(window->StartDate->date(), QDate(2024, 2, 29));
        QCOMPARE(window->ThruDate->date(), QDate(2025, 12, 31));
        QCOMPARE(window->StartDateText, window->StartDate->text());
        QCOMPARE(window->ThruDateText, window->ThruDate->text());
        // The stored place comes back scaled down: 1500 and 3000 give (100, 200).
        QCOMPARE(window->pos(), QPoint(100, 200));
        QCOMPARE(window->txtFolderToManage->count(), 2);
        // The first history entry becomes the box text.
        QCOMPARE(window->txtFolderToManage->currentText(), QString("Mailbox/Inbox"));
        QCOMPARE(window->txtSaveFolder->currentText(), QString("/home/me/saved/"));
        QVERIFY(window->optActions[2]->isChecked());
    }

    void windowPlace_data() {
        QTest::addColumn<QString>("storedLeft");
        QTest::addColumn<QString>("storedTop");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");

        // A stored 0 centres only that axis, and a place left of the primary screen is kept (-1500
        // gives -100); a left too far right, a top too far up, or texts that are no number centre
        // both axes.
        QTest::newRow("left 0 centres, top kept") << "0"
                                                  << "3000" << Centred << 200;
        QTest::newRow("top 0 centres, left kept") << "750"
                                                  << "0" << 50 << Centred;
        QTest::newRow("left of the primary screen") << "-1500"
                                                    << "750" << -100 << 50;
        QTest::newRow("texts that are no number centre") << "left"
                                                         << "" << Centred << Centred;
        QTest::newRow("right of every screen centres") << "150000"
                                                       << "750" << Centred << Centred;
        QTest::newRow("above every screen centres") << "750"
                                                    << "-60000" << Centred << Centred;
    }

    void windowPlace() {
        QFETCH(QString, storedLeft);
        QFETCH(QString, storedTop);
        QFETCH(int, left);
        QFETCH(int, top);

        WriteSetting("ScreenLeft", storedLeft);
        WriteSetting("ScreenTop", storedTop);
        const auto window = Started();
        QVERIFY(window);
        const QRect centre = Centre(*window);
        // For Centred rows the expected coordinate is the one Centre computes.
        QCOMPARE(window->x(), left == Centred ? centre.x() : left);
        QCOMPARE(window->y(), top == Centred ? centre.y() : top);
    }

    // The reminder is shown before the window; the place must come back as
    // it was left, start after start.
    void thePlaceSurvivesTheLogReminder() {
        WriteSetting("LogSaves", "1");
        WriteSetting("ScreenLeft", "1500");
        WriteSetting("ScreenTop", "750");
        // Two starts in a row show that the reminder shown before the window does not move the
        // stored place from one start to the next.
        for (int start = 0; start < 2; ++start) {
            const auto window = Started();
            QVERIFY(window);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            window->close();
            QCOMPARE(ReadSetting("ScreenLeft", ""), QString("1500"));
            QCOMPARE(ReadSetting("ScreenTop", ""), QString("750"));
        }
        // One reminder per start, since LogSaves is on and no LogFile is set.
        QCOMPARE(m_messages.size(), 2);
    }

    // A real box, shown before the window: it must not hang on the hidden
    // window but stand in the middle of the screen.
    void aMessageBeforeTheWindowIsCentredOnTheScreen() {
        WriteSetting("LogSaves", "1");
        // An empty handler, so a real box comes up this time.
        SetMsgBoxHandler({});
        bool shown = false;
        QWidget* parent = nullptr;
        QPoint centre;
        // Runs in the box's modal loop, records its parent and centre, then closes it so Form_Load
        // goes on.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            shown = true;
            parent = box->parentWidget();
            centre = box->frameGeometry().center();
            box->close();
        });
        frmMain window(MaildirOpener(m_mail.root()));
        // Even with the hidden window set as dialog parent, the box must come up with no parent.
        SetDialogParent(&window);
        const bool started = window.Form_Load();
        SetDialogParent(nullptr);
        // The recording handler is put back before any check, so a failing check cannot leave
        // later tests with real boxes.
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_messages << request;
            return MsgAnswer::Ok;
        });
        QVERIFY(started);
        QVERIFY(shown);
        QCOMPARE(parent, nullptr);
        const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
        // Within 10 pixels of the screen centre, by Manhattan distance.
        QVERIFY2((centre - screenCentre).manhattanLength() < 10,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }

    void theFolderBoxHasTheFirstFocus() {
        const auto window = Started();
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QWidget* focus = QApplication::focusWidget();
        // An editable combo box may hand its focus to its line edit.
        QVERIFY(focus == window->txtFolderToManage ||
                focus == window->txtFolderToManage->lineEdit());
        // The two toolbar images never take focus, so they cannot take the first focus from the
        // box.
        for (QToolButton* image : window->Image1)
            QCOMPARE(image->focusPolicy(), Qt::NoFocus);
    }

    void copiesOpenedMoreThanAWeekAgoGoAtStart() {
        // The folder lies under the cache folder set in initTestCase.
        const QString folder = OpenedAttachmentsFolder();
        QVERIFY(folder.startsWith(m_cache.path() + '/'));
        QVERIFY(QDir().mkpath(folder + "/kept folder"));
        const QDateTime now = QDateTime::currentDateTime();
        // Eight days old goes and six days old stays; a file in a subfolder stays whatever its
        // age.
        const QList<QPair<QString, QDateTime>> copies{{"/old.pdf", now.addDays(-8)},
                                                      {"/recent.pdf", now.addDays(-6)},
                                                      {"/kept folder/old.pdf", now.addDays(-8)}};
        for (const auto& [name, written] : copies) {
            QFile copy(folder + name);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            QVERIFY(copy.setFileTime(written, QFileDevice::FileModificationTime));
        }
        QVERIFY(Started());
        QVERIFY(!QFileInfo::exists(folder + "/old.pdf"));
        QVERIFY(QFileInfo::exists(folder + "/recent.pdf"));
        QVERIFY(QFileInfo::exists(folder + "/kept folder/old.pdf"));
    }

    void storedValuesThatDoNotParseFallBack() {
        // A date not in yyyy-MM-dd, an impossible date, and "yes" and "on" where only "1" counts:
        // each falls back to today or to unchecked, without a message.
        WriteSetting("StartDate", "12/31/2024");
        WriteSetting("ThruDate", "2024-02-30");
        WriteSetting("LogSaves", "yes");
        WriteSetting("DateRange", "on");

        const auto window = Started();
        QVERIFY(window);
        QCOMPARE(window->StartDate->date(), QDate::currentDate());
        QCOMPARE(window->ThruDate->date(), QDate::currentDate());
        QVERIFY(!window->chkLogSaves->isChecked());
        QVERIFY(!window->chkDateRange->isChecked());
        QVERIFY(m_messages.isEmpty());
    }

    void exitStoresEverySetting() {
        auto window = Started();
        QVERIFY(window);
        window->chkLogSaves->setChecked(true);
        window->chkDateRange->setChecked(true);
        window->StartDate->setDate(QDate(2005, 3, 8));
        window->ThruDate->setDate(QDate(2026, 1, 9));
        // Stored at exit scaled up: -100 becomes -1500 and 50 becomes 750.
        window->move(-100, 50);
        window->txtFolderToManage->setEditText("Mailbox/Inbox");
        window->txtSaveFolder->setEditText("/tmp/out/");
        window->mActionsExit->trigger();

        QSettings store(QStringLiteral("Quillmere"), QStringLiteral("Quillmere"));
        store.beginGroup(QStringLiteral("Main"));
        QCOMPARE(store.value("LogSaves").toString(), QString("1"));
        QCOMPARE(store.value("StartDate").toString(), QString("2005-03-08"));
        QCOMPARE(store.value("ThruDate").toString(), QString("2026-01-09"));
        QCOMPARE(store.value("DateRange").toString(), QString("1"));
        QCOMPARE(store.value("ScreenLeft").toString(), QString("-1500"));
        QCOMPARE(store.value("ScreenTop").toString(), QString("750"));
        // Each history entry is stored as its length in two digits and then its text:
        // "Mailbox/Inbox" has 13 characters, "/tmp/out/" has 9, written "09".
        QCOMPARE(store.value("FolderToManage").toString(), QString("13Mailbox/Inbox"));
        QCOMPARE(store.value("SaveFolder").toString(), QString("09/tmp/out/"));

        // The next start finds everything as it was left.
        window.reset();
        // Started again only once the first window is gone, since a second copy would be refused.
        window = Started();
        QVERIFY(window);
        QCOMPARE(window->StartDate->date(), QDate(2005, 3, 8));
        QCOMPARE(window->ThruDate->date(), QDate(2026, 1, 9));
        QCOMPARE(window->pos(), QPoint(-100, 50));
        QCOMPARE(window->txtFolderToManage->currentText(), QString("Mailbox/Inbox"));
    }

    void placeAtExit_data() {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("storedLeft");

        // A minimized window does not store its place, so the 1500 written before stays; a hidden
        // one stores its x of 300 as 4500.
        QTest::newRow("minimized keeps the place stored before") << true << "1500";
        QTest::newRow("hidden in the tray stores its place") << false << "4500";
    }

    void placeAtExit() {
        QFETCH(bool, minimized);
        QFETCH(QString, storedLeft);

        WriteSetting("ScreenLeft", "1500");
        const auto window = Started();
        QVERIFY(window);
        window->move(300, 300);
        if (minimized)
            window->setWindowState(Qt::WindowMinimized);
        else
            window->hide();
        window->close();
        QCOMPARE(ReadSetting("ScreenLeft", "none"), storedLeft);
        // LogSaves is written on close either way, "0" for the unchecked box.
        QCOMPARE(ReadSetting("LogSaves", "none"), QString("0"));
    }

    void logSavesWarning_data() {
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<int>("warnings");

        // With LogSaves on, a start without a log file warns once; with one it never warns.
        QTest::newRow("no log file") << QString() << 1;
        QTest::newRow("log file set") << "/tmp/saves.txt" << 0;
    }

    void logSavesWarning() {
        QFETCH(QString, logFile);
        QFETCH(int, warnings);

        WriteSetting("LogSaves", "1");
        if (!logFile.isEmpty())
            WriteSetting("LogFile", logFile);
        const auto window = Started();
        QVERIFY(window);
        QCOMPARE(m_messages.size(), warnings);
        for (const MsgBoxRequest& message : m_messages) {
            QCOMPARE(message.text, LogFileMessage);
            QCOMPARE(message.icon, MsgIcon::Information);
        }

        // Unchecking never warns; checking again warns once more when no log file is set.
        window->chkLogSaves->setChecked(false);
        QCOMPARE(m_messages.size(), warnings);
        window->chkLogSaves->setChecked(true);
        QCOMPARE(m_messages.size(), 2 * warnings);
    }

    void secondInstanceIsRefused() {
        // Written before the first start, so there is a settings file whose bytes the refused
        // start must leave alone.
        WriteSetting("ScreenLeft", "1500");
        const auto first = Started();
        QVERIFY(first);
        const auto before = ConfBytes();

        frmMain second(MaildirOpener(m_mail.root()));
        QVERIFY(!second.Form_Load());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text,
                 AppTitle + " is already running on your system ... we will terminate this "
                            "launch request.");
        // The refusal has no icon and only an Ok button.
        QCOMPARE(m_messages[0].icon, MsgIcon::None);
        QCOMPARE(m_messages[0].buttons, MsgButtons::Ok);
        second.close();
        // Closing the refused window writes nothing to the settings.
        QCOMPARE(ConfBytes(), before);
    }

    void aLockFileWithoutOwnerIsTakenOver_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unreadable") << QByteArray("\xff\xfe not a lock");
    }

    void aLockFileWithoutOwnerIsTakenOver() {
        QFETCH(QByteArray, content);
        // A lock file holding no owner, dated a minute back.
        QFile lock(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/quillmere.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.flush();
        lock.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                         QFileDevice::FileModificationTime);
        lock.close();
        // The start takes it over without any message.
        QVERIFY(Started());
        QVERIFY(m_messages.isEmpty());
    }

    void startsAgainOnceTheFirstCopyEnded() {
        auto first = Started();
        QVERIFY(first);
        // Destroying the first window frees the lock, so the next start is not refused.
        first.reset();
        QVERIFY(Started());
        QVERIFY(m_messages.isEmpty());
    }

    void noMailStoreEndsTheStartWritingNothing() {
        const QString missing = m_mail.root() + QStringLiteral("/no such store");
        frmMain window(MaildirOpener(missing));
        bool started = true;
        // Captures what the start writes to standard error meanwhile.
        const QByteArray errors = StandardError([&] { started = window.Form_Load(); });
        QVERIFY(!started);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text,
                 StoreMessage + "The mail folder " + missing + " does not exist.");
        QCOMPARE(m_messages[0].icon, MsgIcon::Information);
        // Besides the message box, one line on standard error names the missing folder.
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY2(errors.contains(missing.toUtf8()), errors.constData());
        window.close();
        // Even after close, no settings file is written.
        QVERIFY(!ConfBytes().has_value());
    }

    void oneStoreAwayOfSeveralIsNamedAndTheStartGoesOn() {
        const QString missing = m_mail.root() + QStringLiteral("/unmounted");
        frmMain window([this, missing] {
            // Two missing paths around the fixture store.
            return OpenNamespace(StoreOptions{{missing, m_mail.root(), missing + "/b"}});
        });
        bool started = false;
        const QByteArray errors = StandardError([&] { started = window.Form_Load(); });
        QVERIFY(started);
        QCOMPARE(m_messages.size(), 1);
        // Each missing folder gets its own line, joined by CR-LF, and a last line says the start
        // goes on with the other stores.
        QCOMPARE(m_messages[0].text, StoreMessage + "The mail folder " + missing +
                                         " does not exist.\r\nThe mail folder " + missing +
                                         "/b does not exist.\r\n\r\nQuillmere goes on with "
                                         "the other mail stores.");
        QCOMPARE(errors.count('\n'), 2);
        // Only the store that opened shows up as a top-level folder.
        QCOMPARE(window.Folder.OutlookNamespace->Folders()->Count(), 1);
    }

    void trayHolderKeepsItsStateWithoutATray() {
        // TrayIcon keeps its tip text and shown state in itself, so both read back even where no
        // system tray is available.
        TrayIcon tray;
        tray.SetPicture(QPixmap(16, 16));
        tray.SetTipText("Quillmere - Click To View");
        tray.SetShown(true);
        QVERIFY(tray.Shown());
        QCOMPARE(tray.TipText(), QString("Quillmere - Click To View"));
        tray.SetShown(false);
        QVERIFY(!tray.Shown());
    }
};

QTEST_MAIN(tst_frmMain)
#include "tst_frmmain.moc"
