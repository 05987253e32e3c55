#pragma once

#include <QHash>
#include <QString>
#include <functional>

// The folder text with the closing separator it may lack.
QString WithClosingSeparator(const QString& folder);

// Text from a message never adds a directory level: "/" and control
// characters become "_".
QString WithoutPathCharacters(const QString& text);
// A whole file name from a message: as above, and an empty name, "." or ".."
// becomes "attachment".
QString SingleFileName(const QString& text);

// Whether a path is already taken.
using PathTaken = std::function<bool(const QString& path)>;
// A file or link of that path exists.
bool PathExists(const QString& path);

// prefix + name, or, when that path is taken, with " (2)", " (3)" ... before
// the extension of name: a file is never replaced.
QString UnusedPath(const QString& prefix, const QString& name, const PathTaken& taken = PathExists);

// What a run learned of the copy numbers its saved names took: a name's next
// free copy is looked for from the last one found, so that a message of many
// attachments of one name costs a look or two per attachment, not one per
// copy before it. A copy deleted meanwhile is therefore not taken again.
// Names that took no copy number are not kept.
using CopyNumbers = QHash<QString, int>;

// Where an attachment is saved: the folder, then "F) " and the mail folder
// path with "/" as "~", " S) " and the subject, "  A)" and the attachment's
// file name, as one file-name level and never over an existing file. A name
// longer than 255 bytes is shortened at character boundaries: the subject
// first, then the mail folder, then the attachment's name before its
// extension. copies, when given, is read and updated.
QString UnusedSavedFilePath(const QString& folder, const QString& mailFolderPath,
                            const QString& subject, const QString& attachmentName,
                            const PathTaken& taken = PathExists, CopyNumbers* copies = nullptr);
