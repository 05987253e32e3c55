#pragma once

#include <QString>
#include <memory>

class MailFolder;
class MailNamespace;

// The folder that a folder path ("Store/Inbox/Projects", outermost first)
// names in the namespace. Throws MailStoreError, saying which name was not
// found, when the path names no folder.
std::shared_ptr<MailFolder> ResolveFolderPath(MailNamespace& space, const QString& path);
// "Store/Inbox/" names the folder "Store/Inbox", as a file path would; the
// saved names and messages use the path without its closing "/".
QString WithoutClosingSeparator(const QString& path);
// The same, where a store's top-level name alone also names a folder: the
// root of a whole tree.
std::shared_ptr<MailFolder> ResolveTreePath(MailNamespace& space, const QString& path);
