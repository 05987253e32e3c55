#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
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

// The records of the log files a run writes to, read at the first look, so
// that a file an earlier run saved and logged is not logged again when a
// later run finds it.
class LoggedRecords {
public:
    // Appends the record of a file saved before unless the log holds it.
    void AppendOnce(const QString& logFile, const QString& fileName, const QString& folder);

private:
    QHash<QString, QSet<QByteArray>> m_records;
};

// One record as it stands in the file; a quote inside a field is doubled, as
// CSV does, so that every record reads back.
QByteArray LogRecord(const QString& fileName, const QString& folder);
