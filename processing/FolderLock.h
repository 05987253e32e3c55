#pragma once

#include <QLockFile>
#include <QString>

class MailFolder;

// Keeps two runs from rewriting one folder at once, whether each runs in the
// window or from the command line: a lock file in the user's cache folder
// (~/.cache/quillmere/locks), named after where the folder's messages live.
class FolderLock {
public:
    // folderPath names the folder when its store cannot say where it lives.
    FolderLock(const MailFolder& folder, const QString& folderPath);

    // False when another run holds the folder. Never waits; a lock left by a
    // run that died is taken over.
    bool TryLock();

private:
    QLockFile m_lock;
};

// What the user hears when another run holds the folder.
QString FolderBusyText(const QString& folderPath);
