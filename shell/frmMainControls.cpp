/*
 * Builds every widget and menu of the main window and places each at fixed coordinates in a client
 * area of fixed size. BuildControls fills that area with a toolbar and one group box holding the
 * four numbered step frames, the status frame and the filter line. BuildMenus fills the File and
 * Help menus. Each widget and action gets an object name that matches its member, with indexes
 * written as in "Image1(0)". The Connect methods in the other files dereference the member
 * pointers set here, so both Build methods must run before any of them.
 */
#include "ControlBuilder.h"
#include "TrayIcon.h"
#include "Twips.h"
#include "frmMain.h"
#include "processing/DateTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QToolButton>

namespace {

// The prompted method's caption is two lines long; a plain option button
// would cut it off at its right edge.
class TwoLineOption : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    // The style draws the indicator with an empty caption, and the full caption is then drawn into
    // the contents rectangle with word wrap. Passing isEnabled() greys the wrapped text when the
    // button is disabled, as it would be for a normal caption.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        style()->drawControl(QStyle::CE_RadioButton, &option, &painter, this);
        const QRect textArea =
            style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
        style()->drawItemText(&painter, textArea,
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(),
                              isEnabled(), caption, QPalette::WindowText);
    }

    // The whole widget takes the click, so a click on the caption's second line also selects the
    // option. Without this, only the area the style reports for a one-line button would respond.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// The arguments after the format are left, top, width and height, passed straight to Make. Both
// date pickers get the same tooltip, and the calendar popup lets the user pick a date instead of
// typing it.
QDateEdit* MakeDatePicker(QWidget* holder, const char* name, const QString& format, int left,
                          int top, int width, int height) {
    auto* picker = Make<QDateEdit>(holder, name, left, top, width, height);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(format);
    picker->setToolTip(
        QStringLiteral("Date Of The Shipping Charge ... or ... Date Range Start Date"));
    return picker;
}

// Every picture is placed at the toolbar's top edge with the same 360 by 330 size, so only its
// left position varies. The icon is scaled to the button's whole size, which is why the size must
// already be set before setIconSize is called.
QToolButton* MakeImage(QWidget* holder, const char* name, const QString& picture,
                       const QString& tip, int left) {
    auto* image = Make<QToolButton>(holder, name, left, 0, 360, 330);
    image->setIcon(QIcon(picture));
    image->setIconSize(image->size());
    image->setAutoRaise(true);
    image->setToolTip(tip);
    // A picture is for the mouse: holding the focus, the exit picture would
    // end the program at a stray Space.
    image->setFocusPolicy(Qt::NoFocus);
    return image;
}

} // namespace

// Builds the widgets only; no signal is connected here. The coordinates given to Make, MakeLabel,
// MakeFrame and the other builders are left, top, width and height. They are absolute positions
// inside the parent passed with them.
void frmMain::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // The client area cannot be resized, so none of the controls below uses a layout. A control
    // added or moved must fit inside 10080 by 8445.
    client->setFixedSize(TwipsSize(10080, 8445));
    setCentralWidget(client);

    ToolBar = Make<QFrame>(client, "ToolBar", 50, 30, 9980, 390);
    // The pictures sit 390 apart, at 30 and 420. A third picture would need the next slot and a
    // larger array.
    Image1[0] = MakeImage(ToolBar, "Image1(0)", QStringLiteral(":/icons/exit.png"),
                          QStringLiteral(" Exit from Program"), 30);
    Image1[1] = MakeImage(ToolBar, "Image1(1)", QStringLiteral(":/icons/tray.png"),
                          QStringLiteral("  Send Quillmere To The System Tray  "), 420);
    lblDesc =
        MakeLabel(ToolBar, "lblDesc", QStringLiteral("Attachments out of your mail, in order"),
                  3480, 0, 6075, 315);
    // Right alignment pushes the description against the toolbar's right end, away from the two
    // pictures on the left.
    lblDesc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDesc->setFont(NamedFont(QStringLiteral("Palatino Linotype"), 12, true));
    SetForeground(lblDesc, QColor(64, 64, 64));

    fmeAutoReply = Make<QGroupBox>(client, "fmeAutoReply", 30, 420, 10005, 7995);

    Frame2 =
        MakeFrame(fmeAutoReply, "Frame2",
                  QStringLiteral("1) Choose The Email Folder On Which You Wish To Operate ..."),
                  QColor(0, 0, 128), 180, 180, 9585, 2025);
    // The key "FolderToManage" is the same one RecordFolderInHistory passes to SaveHistoryList, so
    // the history loaded here and the history saved after a run are one list.
    txtFolderToManage = MakeHistoryBox(Frame2, "txtFolderToManage",
                                       QStringLiteral("FolderToManage"), 180, 540, 9345, 315);
    cmdSelectFolder =
        MakeButton(Frame2, "cmdSelectFolder", QStringLiteral("Select"), 6750, 180, 1875, 315);
    // Kept hidden from the start; ConnectPeriphery hands it, together with the list and the browse
    // buttons, to the FolderBrowser.
    cmdSelectFolder->hide();
    cmdBrowseManage =
        MakeButton(Frame2, "cmdBrowseManage", QStringLiteral("Browse"), 8730, 180, 795, 315);
    SetBackground(cmdBrowseManage, LightGrey);
    chkSubfolders = Make<QCheckBox>(Frame2, "chkSubfolders", 4500, 210, 2100, 255);
    chkSubfolders->setText(QStringLiteral("Include Subfolders"));
    lblInstructions = MakeLabel(
        Frame2, "lblInstructions",
        QStringLiteral("Here's the easy steps to using Quillmere.  1) Choose the email message "
                       "folder you wish to manage.  2) Choose the way you wish to deal with "
                       "attachments that are found.  3) Optionally set date boundaries for your "
                       "processing.  4) Start processing !"),
        450, 1020, 8625, 825);
    lblInstructions->setWordWrap(true);
    lblInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInstructions->setFont(NamedFont(QStringLiteral("Times New Roman"), 11.25, true));
    SetForeground(lblInstructions, QColor(64, 64, 0));
    // Made after the instructions so that, when shown, it lies over them.
    FolderList = Make<QListWidget>(Frame2, "FolderList", 180, 900, 9315, 1005);
    // Sorting keeps the folder names in alphabetical order however they are added.
    FolderList->setSortingEnabled(true);
    FolderList->hide();

    fmeActions = MakeFrame(
        fmeAutoReply, "fmeActions",
        QStringLiteral("2) Select The Desired Method For Processing Your Attachments ..."),
        QColor(64, 0, 0), 180, 2310, 9615, 1950);
    // The three options share fmeActions as their parent, so Qt's auto-exclusive radio buttons
    // allow only one of them to be checked at a time. cmdActivate_Click tests them in index order.
    optActions[0] = Make<QRadioButton>(fmeActions, "optActions(0)", 150, 360, 2055, 195);
    optActions[0]->setText(QStringLiteral("Delete All Attachments."));
    cmdBrowseSaveFolder = MakeButton(fmeActions, "cmdBrowseSaveFolder", QStringLiteral("Browse"),
                                     8730, 630, 795, 315);
    SetBackground(cmdBrowseSaveFolder, LightGrey);
    optActions[1] = Make<QRadioButton>(fmeActions, "optActions(1)", 150, 750, 4395, 195);
    optActions[1]->setText(
        QStringLiteral("Save All Attachments In The Following Default File Folder."));
    txtSaveFolder = MakeHistoryBox(fmeActions, "txtSaveFolder", QStringLiteral("SaveFolder"), 420,
                                   990, 9105, 315);
    // Place is used instead of Make because the widget is a TwoLineOption created here. Its height
    // of 435, against 195 for the other two options, gives room for the wrapped caption.
    optActions[2] = Place(new TwoLineOption(fmeActions), "optActions(2)", 150, 1440, 9375, 435);
    optActions[2]->setText(QStringLiteral(
        "Be Prompted For The Desired Action (Delete Or Save) On Each Attachment ... The File "
        "Folder Above Can Be Used As The Default Folder Within Which To Save Each Attachment Or "
        "You Can Browse For The File Folder On Each Attachment."));
    // The prompted method is the default, and it is the only method that asks about each
    // attachment rather than changing every one.
    optActions[2]->setChecked(true);

    Frame1 = MakeFrame(fmeAutoReply, "Frame1",
                       QStringLiteral("3) Optionally Restrict Processing To Messages Received "
                                      "Within The Following Date Range ..."),
                       QColor(0, 64, 64), 180, 4365, 9615, 720);
    chkDateRange = Make<QCheckBox>(Frame1, "chkDateRange", 210, 370, 1815, 255);
    chkDateRange->setText(QStringLiteral("Use Date Range ==>"));
    Label4 = MakeLabel(Frame1, "Label4", QStringLiteral("Start Date:"), 2250, 390, 795, 255);
    // The pickers display dates in the locale's short format. StartDate_Change and ThruDate_Change
    // still store the text as MM/dd/yyyy, whatever is displayed here.
    StartDate = MakeDatePicker(Frame1, "StartDate", ShortDateFormat(), 3060, 360, 1275, 285);
    Label6 = MakeLabel(Frame1, "Label6", QStringLiteral("Thru Date:"), 4500, 390, 825, 255);
    ThruDate = MakeDatePicker(Frame1, "ThruDate", ShortDateFormat(), 5310, 360, 1275, 285);

    Frame3 = MakeFrame(fmeAutoReply, "Frame3", QStringLiteral("4) Process Your Attachments ..."),
                       QColor(0, 0, 64), 180, 5160, 9585, 585);
    chkLogSaves = Make<QCheckBox>(Frame3, "chkLogSaves", 4860, 240, 2025, 225);
    chkLogSaves->setText(QStringLiteral("Log Attachment Saves"));
    // Right-to-left direction puts the check box after its caption, toward cmdActivate on the
    // right.
    chkLogSaves->setLayoutDirection(Qt::RightToLeft);
    cmdActivate = MakeButton(Frame3, "cmdActivate", QStringLiteral("Process Your Attachments"),
                             7200, 180, 2295, 330);
    SetBackground(cmdActivate, LightGrey);

    fmeStatus = MakeFrame(fmeAutoReply, "fmeStatus",
                          QStringLiteral("Status of Email Attachment Processing ..."), Olive, 180,
                          5790, 9585, 1875);
    // The box frame and yellow background show the count area even while it is empty between runs.
    lblCount = Make<QLabel>(fmeStatus, "lblCount", 150, 270, 6765, 315);
    lblCount->setFrameShape(QFrame::Box);
    SetBackground(lblCount, LightYellow);
    cmdCancel = MakeButton(fmeStatus, "cmdCancel", QStringLiteral("Cancel Attachment Processing"),
                           7050, 270, 2445, 315);
    SetBackground(cmdCancel, LightYellow);
    // Only keys 1 and 3 are filled. Indexing the map with any other key with operator[] inserts a
    // null pointer.
    lblGeneral[1] = MakeLabel(fmeStatus, "lblGeneral(1)",
                              QStringLiteral("Subject Of eMail Message Being Processed ..."), 180,
                              660, 4515, 225);
    SetForeground(lblGeneral[1], Olive);
    txteMailMessageSubject =
        Make<QLineEdit>(fmeStatus, "txteMailMessageSubject", 150, 870, 9135, 315);
    lblGeneral[3] = MakeLabel(fmeStatus, "lblGeneral(3)",
                              QStringLiteral("Filename Of Attachment Being Processed ..."), 180,
                              1230, 4515, 225);
    SetForeground(lblGeneral[3], Olive);
    txtAttachmentFilename =
        Make<QLineEdit>(fmeStatus, "txtAttachmentFilename", 150, 1470, 9135, 315);
    // Starts disabled. cmdActivate_Click enables it before a delete-all or save-all batch run, and
    // BatchRun disables it again when the run ends.
    fmeStatus->setEnabled(false);

    // Outside the status frame, which is disabled between runs: the filters
    // matter most then, and must not look greyed out. The frames above keep
    // only small margins at their feet, so that this line fits under the
    // status frame within the window's fixed size.
    lblFilters = Make<QLabel>(fmeAutoReply, "lblFilters", 180, 7710, 9585, 240);
    // Plain text, so a filter description containing "<" or "&" is shown as written and not read
    // as rich text.
    lblFilters->setTextFormat(Qt::PlainText);
    lblFilters->setFont(NamedFont(QStringLiteral("Tahoma"), 8.25, true));
    SetForeground(lblFilters, QColor(128, 0, 0));

    // Parts that hold pictures or handlers but lie beyond the visible area.
    imgTrayIcon = Make<QLabel>(client, "imgTrayIcon", 11700, 5850, 240, 240);
    // Takes the window icon as it is when this runs, scaled to the label's 240 by 240 size.
    imgTrayIcon->setPixmap(windowIcon().pixmap(imgTrayIcon->size()));
    cmdBrowseFolders = MakeButton(client, "cmdBrowseFolders", QStringLiteral("Browse Mail Folders"),
                                  11700, 6300, 1875, 315);
    cmdBrowseFolders->hide();
    // The tray icon is parented to the window rather than the client area. ConnectPeriphery
    // connects its Clicked signal.
    TrayX1 = new TrayIcon(this);
    TrayX1->setObjectName(QStringLiteral("TrayX1"));
}

// Adds both menus to the menu bar in order, File first and then Help. Items appear in the order of
// the addAction and addSeparator calls.
void frmMain::BuildMenus() {
    const QFont menuFont = NamedFont(QStringLiteral("Tahoma"), 8.25, false);
    menuBar()->setFont(menuFont);

    Actions = menuBar()->addMenu(QStringLiteral("&File"));
    Actions->setObjectName(QStringLiteral("Actions"));
    mActionsTray = Actions->addAction(QStringLiteral("Send Quillmere To The System &Tray"));
    // addSeparator returns a QAction, so both separators are stored as actions and named like the
    // other items.
    HoldLog = Actions->addSeparator();
    mFileLogLocation =
        Actions->addAction(QStringLiteral("Specify File For Logging Attachment Saves"));
    mActionsFilters = Actions->addAction(QStringLiteral("Attachment &Filters..."));
    mActionsNote = Actions->addAction(QStringLiteral("Leave A Note Where An Attachment Was"));
    // The checked state is written to the "LeaveNote" setting on every toggle, and Options reads
    // it at the start of each run.
    mActionsNote->setCheckable(true);
    Hold100 = Actions->addSeparator();
    mActionsExit = Actions->addAction(QStringLiteral("E&xit"));
    mActionsExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    mHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mHelp->setObjectName(QStringLiteral("mHelp"));
    mHelpContents = mHelp->addAction(QStringLiteral("Help File &Contents"));
    mHelpContents->setShortcut(QKeySequence(Qt::Key_F1));
    mHelpAbout = mHelp->addAction(QStringLiteral("&About Quillmere"));

    // The font is set on each popup menu as well as on the menu bar.
    for (QMenu* menu : {Actions, mHelp})
        menu->setFont(menuFont);
    // Gives each action an object name equal to its member name, just as the controls above are
    // named.
    const std::pair<QAction*, const char*> names[] = {{mActionsTray, "mActionsTray"},
                                                      {HoldLog, "HoldLog"},
                                                      {mFileLogLocation, "mFileLogLocation"},
                                                      {mActionsFilters, "mActionsFilters"},
                                                      {mActionsNote, "mActionsNote"},
                                                      {Hold100, "Hold100"},
                                                      {mActionsExit, "mActionsExit"},
                                                      {mHelpContents, "mHelpContents"},
                                                      {mHelpAbout, "mHelpAbout"}};
    for (const auto& [action, name] : names)
        action->setObjectName(QString::fromLatin1(name));
}
