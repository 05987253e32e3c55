#pragma once

#include "DecodedContent.h"

#include <QString>

// File steps that never replace a file. Each throws MailStoreError naming the
// path and the system's reason.
namespace DurableFile {

// Writes everything write hands to sink into a new file at path, synced, and
// only then gives it that name: a crash leaves no part of it under the name,
// and an existing file of that name is never replaced. write returns false
// when its source cannot be read. The name is on disk once its folder is
// synced, which the caller does once for all the files it lands there.
void Land(const QString& path, const std::function<bool(const ByteSink& sink)>& write);
// Writes all of data to fd.
bool WriteAll(int fd, const char* data, size_t length);
// Gives the file at from the name to, failing with EEXIST (errno kept)
// rather than replace a file; returns false then.
bool MoveNoReplace(const QString& from, const QString& to);
void SyncDirectory(const QString& path);
// Removes the file; throws when it cannot, unless it is already gone.
void Remove(const QString& path);

} // namespace DurableFile
