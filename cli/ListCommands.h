#pragma once

#include "CommandOptions.h"

#include <memory>

class MailFolder;
class MailNamespace;

// "quillmere folders": every folder path of the tree, one per line.
int ListFolders(MailNamespace& space);

// "quillmere list": one line per attachment of the folder's messages inside
// the date range: received date, size in bytes, subject, file name.
int ListAttachments(const CommandOptions& options, const std::shared_ptr<MailFolder>& folder);
