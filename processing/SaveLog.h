#pragma once

#include <QString>

class UserNotice;

// Appends one record for a saved attachment to logFile, when logging is
// ticked: "file name","folder" and CR LF, UTF-8. False when logging is ticked
// but no log file was chosen (the user has been told); the run must then stop
// before it removes the attachment.
bool LogAttachmentSave(UserNotice& notice, bool logSavesTicked, const QString& logFile,
                       const QString& fileName, const QString& folder);

// Whether saves can be logged: not when logging is ticked but no log file
// was chosen, and then the user has been told.
bool LogFileChosen(UserNotice& notice, bool logSavesTicked, const QString& logFile);
// Appends one record to logFile.
void AppendLogRecord(const QString& logFile, const QString& fileName, const QString& folder);

// One record as it stands in the file; a quote inside a field is doubled, as
// CSV does, so that every record reads back.
QByteArray LogRecord(const QString& fileName, const QString& folder);
