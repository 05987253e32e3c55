#pragma once

#include "BatchRunWindow.h"

#include <memory>

class MailFolder;

// Deletes (mode 0) or saves and removes (mode 1) every attachment of every
// message of the folder that passes the date range, showing its progress in
// the window. Returns early when the window's run flag is cleared after a
// message, or when a save cannot be logged.
void ProcessAllAttachments(BatchRunWindow& window, const std::shared_ptr<MailFolder>& folder);
