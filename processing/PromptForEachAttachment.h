#pragma once

#include "FolderTree.h"
#include "PromptedRunWindow.h"

#include <memory>

class MailFolder;

// Offers every attachment of the folder's messages that the run's selection
// takes in the action dialog, and saves, deletes or skips it as the user
// decides. Closes the window when all messages are done, when the run flag is
// found cleared after a message, and when the dialog is cancelled; leaves it
// open for an empty folder and when a save cannot be logged.
void PromptForEachAttachment(PromptedRunWindow& window, const std::shared_ptr<MailFolder>& folder);
// The same over the folders of a tree, one after the other, each held while
// it is walked and named by its own path; a folder busy with another run is
// told and passed by. The end is told once, after the last.
void PromptForEachAttachment(PromptedRunWindow& window, const std::vector<FolderToWalk>& folders);
