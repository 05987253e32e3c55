#pragma once

#include <QString>
#include <memory>

class MaildirFolder;

// Reads the folder tree of the Maildir at path into one top-level folder
// named name, or after the path's last component when name is empty. Both
// layouts are read: Maildir++ (the root is "Inbox", ".Sent" and
// ".Archive.2020" are Sent and Archive/2020) and nested (sub-folders as
// sub-directories). Throws MailStoreError when the path is missing,
// unreadable or holds no Maildir folder.
std::shared_ptr<MaildirFolder> OpenMaildirTree(const QString& path,
                                               const QString& name = QString());
