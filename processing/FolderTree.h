#pragma once

#include <QString>
#include <memory>
#include <vector>

class MailFolder;

// A folder a run walks, with the folder path its saved files are named by.
struct FolderToWalk {
    std::shared_ptr<MailFolder> folder;
    QString path;
};

// The folder at path and, with its subfolders, every folder below it, each
// before the folders below it. Below the named folder, folders that hold
// trash, junk or all mail are passed by with everything under them, and
// folders that hold no messages are walked through, not listed.
std::vector<FolderToWalk> FoldersToWalk(const std::shared_ptr<MailFolder>& folder,
                                        const QString& path, bool withSubfolders);
