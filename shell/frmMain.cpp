#include "frmMain.h"

#include "DesktopSeams.h"
#include "HistoryList.h"
#include "Settings.h"
#include "TrayIcon.h"
#include "Twips.h"
#include "mailstore/MailStoreError.h"
#include "processing/DateTexts.h"
#include "processing/OpenedAttachmentPath.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <optional>

// The pictures live in the core library, which the linker would otherwise
// leave out of the program.
static void LoadPictures() {
    Q_INIT_RESOURCE(quillmere);
}

namespace {

// Stored dates read back whatever the user's locale.
const QString StoredDateFormat = QStringLiteral("yyyy-MM-dd");

std::optional<int> WholeNumber(const QString& text) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

bool StoredFlag(const QString& key) {
    return WholeNumber(ReadSetting(key, QStringLiteral("0"))) == 1;
}

QDate StoredDate(const QString& key) {
    const QDate today = QDate::currentDate();
    const QDate stored =
        QDate::fromString(ReadSetting(key, today.toString(StoredDateFormat)), StoredDateFormat);
    return stored.isValid() ? stored : today;
}

// A window edge in twips, or nothing for a window centred on that axis: "0"
// centres, and so does a text that is no number.
std::optional<int> StoredEdge(const QString& key) {
    const QString text = ReadSetting(key, QStringLiteral("0"));
    if (text == QLatin1String("0"))
        return std::nullopt;
    return WholeNumber(text);
}

bool OnSomeScreen(const QRect& place) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&place](const QScreen* screen) {
        return screen->availableGeometry().intersects(place);
    });
}

QString FlagText(bool set) {
    return set ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

frmMain::frmMain(NamespaceOpener opener, QWidget* parent)
    : QMainWindow(parent), m_openNamespace(std::move(opener)) {
    // The program ends through its own exit paths only, each of which
    // stores the settings: a message box confirmed while the window waits
    // in the tray is the last window closed, and no end.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    LoadPictures();
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmere.png")));
    BuildControls();
    BuildMenus();
    const QSize client = centralWidget()->size();
    int menuHeight = menuBar()->heightForWidth(client.width());
    if (menuHeight < 0)
        menuHeight = menuBar()->sizeHint().height();
    setFixedSize(client.width(), client.height() + menuHeight);

    connect(chkLogSaves, &QCheckBox::toggled, this, &frmMain::chkLogSaves_Click);
    connect(mActionsExit, &QAction::triggered, this, &frmMain::mActionsExit_Click);
    ConnectRun();
    ConnectPeriphery();
    ConnectFilters();
}

frmMain::~frmMain() = default;

bool frmMain::Form_Load() {
    // NewLine, AppTitle, WebPageLink and SalesMailLink are fixed texts; only
    // the caption is left to set.
    setWindowTitle(AppTitle);

    if (!m_instanceLock.TryAcquire()) {
        MsgBox(AppTitle +
                   QStringLiteral(
                       " is already running on your system ... we will terminate this launch "
                       "request."),
               MsgIcon::None);
        return false;
    }

    TrayX1->SetPicture(imgTrayIcon->pixmap());
    TrayX1->SetShown(false);

    const QDate today = QDate::currentDate();
    StartDate->setDate(today);
    ThruDate->setDate(today);
    StartDateText = today.toString(QStringLiteral("MM/dd/yyyy"));
    ThruDateText = StartDateText;

    // Restoring a ticked box warns here, before the window, when no log file
    // is set.
    chkLogSaves->setChecked(StoredFlag(QStringLiteral("LogSaves")));
    RestoreWindowPlace();
    RestoreDateRange();
    chkDateRange->setChecked(StoredFlag(QStringLiteral("DateRange")));
    RestoreFilters();
    mActionsNote->setChecked(StoredFlag(QStringLiteral("LeaveNote")));

    if (!ConnectToMailStore())
        return false;

    optActions[2]->setChecked(true);
    fmeStatus->setEnabled(false);
    // The first thing a user does is name the folder.
    txtFolderToManage->setFocus();
    RemoveOldOpenedCopies();
    m_loaded = true;
    return true;
}

void frmMain::RestoreWindowPlace() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize window = frameGeometry().size();
    const std::optional<int> left = StoredEdge(QStringLiteral("ScreenLeft"));
    const std::optional<int> top = StoredEdge(QStringLiteral("ScreenTop"));
    // A window larger than the screen (a high scale factor) starts at its
    // top left, never above it: its menu bar stays in reach.
    const QPoint centred(screen.left() + std::max(0, (screen.width() - window.width()) / 2),
                         screen.top() + std::max(0, (screen.height() - window.height()) / 2));
    const QPoint stored(left ? Twips(*left) : centred.x(), top ? Twips(*top) : centred.y());
    // A place kept from a screen that is gone (a second monitor unplugged)
    // would open the window where nobody can reach it.
    move(OnSomeScreen(QRect(stored, window)) ? stored : centred);
}

void frmMain::RestoreDateRange() {
    const QLocale locale;
    StartDate->setDate(StoredDate(QStringLiteral("StartDate")));
    StartDateText = locale.toString(StartDate->date(), ShortDateFormat());
    ThruDate->setDate(StoredDate(QStringLiteral("ThruDate")));
    ThruDateText = locale.toString(ThruDate->date(), ShortDateFormat());
}

bool frmMain::ConnectToMailStore() {
    QString reason;
    try {
        Folder.OutlookNamespace = m_openNamespace();
        if (!Folder.OutlookNamespace)
            throw MailStoreError(QStringLiteral("no mail store was opened"));
        // One store of several that is away (an unmounted disk) costs only
        // the folders inside it.
        if (!Folder.OutlookNamespace->Unopened().isEmpty())
            ReportUnopenedStores(Folder.OutlookNamespace->Unopened(), true);
        LoadHistoryList(txtSaveFolder, QStringLiteral("SaveFolder"));
        LoadHistoryList(txtFolderToManage, QStringLiteral("FolderToManage"));
        return true;
    } catch (const MailStoreError& error) {
        reason = error.description();
    } catch (const std::exception& error) {
        reason = QString::fromLocal8Bit(error.what());
    }
    ReportUnopenedStores(reason.split('\n'), false);
    return false;
}

void frmMain::ReportUnopenedStores(const QStringList& reasons, bool goesOn) {
    for (const QString& reason : reasons)
        std::fprintf(stderr, "quillmere: cannot open the mail store: %s\n", qUtf8Printable(reason));
    MsgBox(QStringLiteral("Quillmere could not open your mail store ... ") + reasons.join(NewLine) +
           (goesOn ? NewLine + NewLine +
                         QStringLiteral("Quillmere goes on with the other mail stores.")
                   : QString()));
}

void frmMain::Form_Unload() {
    WriteSetting(QStringLiteral("LogSaves"), FlagText(chkLogSaves->isChecked()));
    WriteSetting(QStringLiteral("StartDate"), StartDate->date().toString(StoredDateFormat));
    WriteSetting(QStringLiteral("ThruDate"), ThruDate->date().toString(StoredDateFormat));
    WriteSetting(QStringLiteral("DateRange"), FlagText(chkDateRange->isChecked()));
    // A minimized window has no place worth keeping; the one stored before
    // stays. A window hidden in the tray still has its place.
    if (!isMinimized()) {
        WriteSetting(QStringLiteral("ScreenLeft"), QString::number(PixelsToTwips(x())));
        WriteSetting(QStringLiteral("ScreenTop"), QString::number(PixelsToTwips(y())));
    }
    SaveHistoryList(txtFolderToManage, QStringLiteral("FolderToManage"));
    SaveHistoryList(txtSaveFolder, QStringLiteral("SaveFolder"));
}

void frmMain::closeEvent(QCloseEvent* event) {
    // A batch run under way stops after the message it works on, rather than
    // go on rewriting mail behind a window the user has closed.
    ProcessingActive = false;
    if (m_loaded) {
        m_loaded = false;
        Form_Unload();
    }
    event->accept();
    QCoreApplication::quit();
}

void frmMain::chkLogSaves_Click() {
    if (chkLogSaves->isChecked() && ReadSetting(QStringLiteral("LogFile"), QString()).isEmpty())
        MsgBox(QStringLiteral("You must specify your log file.  See the File Menu."));
}

void frmMain::mActionsExit_Click() {
    close();
}
