#pragma once

#include "RunOptions.h"

#include <QString>

class MailFolder;
class MailNamespace;

// What is checked before a run is asked for: a refusal names the folder and
// the reason, and then nothing has changed. Empty when the run may go on.
QString MailFolderRefusal(const QString& folderPath, const MailFolder& folder);
// All of them for a run of the method, the same in the window and on the
// command line: the mail folder, then the save folder the method writes
// into.
QString RunRefusal(RunMethod method, const QString& folderPath, const MailFolder& folder,
                   const QString& saveFolderText, const MailNamespace& space);
QString SaveFolderRefusal(const QString& folderText, const MailNamespace& space);
// A save folder inside an open mail store, where the store would read the
// saved files as messages: names the store.
QString SaveFolderInStoreRefusal(const QString& folderText, const MailNamespace& space);
