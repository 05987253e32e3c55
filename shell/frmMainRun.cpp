#include "frmMain.h"

void frmMain::ConnectRun() {}

void frmMain::cmdActivate_Click() {}

void frmMain::cmdCancel_Click() {}

void frmMain::StartDate_Change() {}

void frmMain::ThruDate_Change() {}

void frmMain::mFileLogLocation_Click() {}
