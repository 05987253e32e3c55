#pragma once

#include <QString>

// File steps that never replace a file. Each throws MailStoreError naming the
// path and the system's reason.
namespace DurableFile {

// Writes all of data to fd.
bool WriteAll(int fd, const char* data, size_t length);
// Gives the file at from the name to, failing with EEXIST (errno kept)
// rather than replace a file; returns false then.
bool MoveNoReplace(const QString& from, const QString& to);
void SyncDirectory(const QString& path);
// Removes the file; throws when it cannot, unless it is already gone.
void Remove(const QString& path);

} // namespace DurableFile
