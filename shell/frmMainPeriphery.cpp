/*
 * Handles everything on the main window outside the run itself: the folder browser, the tray icon,
 * the two toolbar pictures, help and the about box. A window sent to the tray is hidden and its
 * tray icon shown. Clicking the icon switches the window between visible and hidden.
 */
#include "DesktopSeams.h"
#include "HelpWindow.h"
#include "TrayIcon.h"
#include "frmAbout.h"
#include "frmMain.h"
#include "shell/FolderBrowser.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString ClickToView = QStringLiteral("Quillmere - Click To View");
const QString ClickToHide = QStringLiteral("Quillmere - Click To Hide");
// Applied while a picture is held down and cleared on release, so the flat auto-raised button
// shows that it is pressed.
const QString PressedLook = QStringLiteral("QToolButton { border: 1px solid palette(dark); }");

} // namespace

void frmMain::ConnectPeriphery() {
    // The FolderBrowser is parented to this window, which owns it and deletes it; no member keeps
    // a pointer to it.
    new FolderBrowser({this, txtFolderToManage, cmdSelectFolder, cmdBrowseManage, FolderList,
                       cmdBrowseFolders, lblCount},
                      Folder, this);

    connect(mActionsTray, &QAction::triggered, this, &frmMain::mActionsTray_Click);
    connect(TrayX1, &TrayIcon::Clicked, this, &frmMain::TrayX1_Click);
    for (int index = 0; index < int(Image1.size()); ++index) {
        QToolButton* image = Image1[index];
        // The index is captured by value, so each picture reports its own slot: 0 exits and 1
        // sends the window to the tray.
        connect(image, &QToolButton::clicked, this, [this, index] { Image1_Click(index); });
        connect(image, &QToolButton::pressed, image,
                [image] { image->setStyleSheet(PressedLook); });
        connect(image, &QToolButton::released, image, [image] { image->setStyleSheet(QString()); });
    }
    connect(mHelpContents, &QAction::triggered, this, &frmMain::mHelpContents_Click);
    connect(mHelpAbout, &QAction::triggered, this, &frmMain::mHelpAbout_Click);
}

void frmMain::mActionsTray_Click() {
    if (!TrayIcon::Available()) {
        // Hidden with no icon to click, the window could only be ended, never
        // brought back; the task bar keeps it within reach instead.
        showMinimized();
        return;
    }
    TrayX1->SetShown(true);
    TrayX1->SetTipText(ClickToView);
    hide();
    // Processes pending events so that the hide and the tray icon take effect before the handler
    // returns.
    QApplication::processEvents();
}

void frmMain::TrayX1_Click() {
    if (isVisible()) {
        hide();
        TrayX1->SetTipText(ClickToView);
        return;
    }
    // Brings the window back, hides the tray icon and gives focus to the run button.
    show();
    TrayX1->SetTipText(ClickToHide);
    TrayX1->SetShown(false);
    activateWindow();
    cmdActivate->setFocus();
}

void frmMain::Image1_Click(int index) {
    if (index == 0)
        mActionsExit_Click();
    else
        mActionsTray_Click();
}

void frmMain::mHelpContents_Click() {
    ShowHelp(this);
}

void frmMain::mHelpAbout_Click() {
    frmAbout about(this);
    about.exec();
}
