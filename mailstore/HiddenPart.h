#pragma once

#include <QString>

// Where a file system cannot make a file without a name (no O_TMPFILE), an
// attachment is written under a hidden name in its folder first,
// ".quillmere-" and 16 lower-case hex digits and ".part". The writer holds a
// lock on that file while it lives, so that one a killed program left can be
// told from one that another program is still writing.
namespace HiddenPart {

// A new hidden file in folder, open for reading and writing and locked; path
// names it. Returns -1 with errno set when it cannot be created.
int Create(const QString& folder, QString& path);

// Removes what killed programs left in folder: files of exactly that name
// that nobody holds locked; nothing else, no link, no folder. Each folder is
// looked at once in the life of the program.
void RemoveStale(const QString& folder);

} // namespace HiddenPart
