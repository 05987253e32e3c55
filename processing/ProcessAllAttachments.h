#pragma once

#include "BatchRunWindow.h"

#include <QString>

#include <memory>

class MailFolder;

// Deletes or saves and removes, as the window's options say, every
// attachment of the folder's messages that the run's selection takes,
// showing its progress in the window. Returns early when the window's run flag is cleared after a
// message, or when a save cannot be logged.
void ProcessAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder);
// The same for one folder of a tree, whose saved files are named by its own
// folder path.
void ProcessAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder,
                           const QString& folderPath);
