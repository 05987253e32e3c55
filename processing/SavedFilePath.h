#pragma once

#include <QString>

// The folder text with the closing separator it may lack.
QString WithClosingSeparator(const QString& folder);

// Where an attachment is saved: the folder, then "F) " and the mail folder
// path with "/" as "~", " S) " and the subject, "  A)" and the attachment's
// file name. Text from the message never adds a directory level: "/" and
// control characters become "_". When a file of that name exists, " (2)",
// " (3)" ... go before the extension of the attachment's name.
QString UnusedSavedFilePath(const QString& folder, const QString& mailFolderPath,
                            const QString& subject, const QString& attachmentName);
