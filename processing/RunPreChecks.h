#pragma once

#include <QString>

class MailFolder;

// What is checked before a run is asked for: a refusal names the folder and
// the reason, and then nothing has changed. Empty when the run may go on.
QString MailFolderRefusal(const QString& folderPath, const MailFolder& folder);
QString SaveFolderRefusal(const QString& folderText);
