#pragma once

#include "processing/RunCounts.h"
#include "processing/RunReport.h"

#include <QString>

// What --json prints: one JSON object per line, for other programs. An
// attachment's record names its folder, message and what became of it
// ("list", "saved", "deleted", or "would save" and "would delete" in a dry
// run); a folder's record counts what the walk found there.
QString AttachmentJson(const MessageReport& message, const AttachmentReport& attachment,
                       const QString& action);
QString FolderJson(const QString& folder, const RunCounts& counts);
// A message the walk leaves as it is, and why.
QString LeftMessageJson(const MessageReport& message, const QString& reason);
