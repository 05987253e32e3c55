#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

class MailFolder;

// Keeps two runs from rewriting one folder at once, whether each runs in the
// window or from the command line, as any user and with any cache folder: a
// folder whose messages live in a local directory is locked with flock on
// that directory, which every process on the machine sees; any other folder
// with a lock file named after its account and mailbox in
// ~/.cache/quillmere/locks, which every run of the user sees whatever cache
// folder it was given.
class FolderLock {
public:
    // folderPath names the folder when its store cannot say where it lives.
    FolderLock(const MailFolder& folder, const QString& folderPath);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when another run holds the folder. Never waits; a lock left by a
    // run that died is gone with it.
    bool TryLock();

private:
    QString m_directory;
    int m_directoryFd = -1;
    std::unique_ptr<QLockFile> m_lockFile;
};

// What the user hears when another run holds the folder.
QString FolderBusyText(const QString& folderPath);
