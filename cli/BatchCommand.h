#pragma once

#include "CommandOptions.h"

#include <memory>

class MailFolder;
class MailNamespace;

// "quillmere save" and "quillmere delete": the window's save-all and
// delete-all run on the folder of space, or with --dry-run the list of what
// they would do. Returns the exit status.
int RunBatchCommand(const CommandOptions& options, const MailNamespace& space,
                    const std::shared_ptr<MailFolder>& folder);
