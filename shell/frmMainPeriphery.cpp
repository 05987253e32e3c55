#include "frmMain.h"
#include "mailstore/FolderBrowser.h"

void frmMain::ConnectPeriphery() {
    new FolderBrowser({this, txtFolderToManage, cmdSelectFolder, cmdBrowseManage, FolderList,
                       cmdBrowseFolders, lblCount},
                      Folder, this);
}

void frmMain::mActionsTray_Click() {}

void frmMain::TrayX1_Click() {}

void frmMain::Image1_Click(int) {}

void frmMain::mHelpContents_Click() {}

void frmMain::mHelpAbout_Click() {}
