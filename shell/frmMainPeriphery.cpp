#include "frmMain.h"

void frmMain::ConnectPeriphery() {}

void frmMain::mActionsTray_Click() {}

void frmMain::TrayX1_Click() {}

void frmMain::Image1_Click(int) {}

void frmMain::mHelpContents_Click() {}

void frmMain::mHelpAbout_Click() {}
