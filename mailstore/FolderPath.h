#pragma once

#include <QString>
#include <memory>

class MailFolder;
class MailNamespace;

// The folder that a folder path ("Store/Inbox/Projects", outermost first)
// names in the namespace. Throws MailStoreError, saying which name was not
// found, when the path names no folder.
std::shared_ptr<MailFolder> ResolveFolderPath(MailNamespace& space, const QString& path);
