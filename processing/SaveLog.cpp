/*
 * Writes the save log as quoted CSV records, one for each saved attachment, reopening the file for
 * every append. LogAttachmentSave first checks that a ticked log has a file. LoggedRecords reads
 * each log once per run and skips any record the log already holds.
 */
#include "SaveLog.h"

#include "UserNotice.h"

#include <QFile>

namespace {

QByteArray Quoted(const QString& field) {
    QString doubled = field;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // A field a"b is written as "a""b".
    return '"' + doubled.toUtf8() + '"';
}

} // namespace

QByteArray LogRecord(const QString& fileName, const QString& folder) {
    return Quoted(fileName) + ',' + Quoted(folder) + "\r\n";
}

bool LogFileChosen(UserNotice& notice, bool logSavesTicked, const QString& logFile) {
    if (logSavesTicked && logFile.isEmpty()) {
        notice.Tell(QStringLiteral("You must specify your log file.  See the File Menu."));
        return false;
    }
    return true;
}

void AppendLogRecord(const QString& logFile, const QString& fileName, const QString& folder) {
    // Opened and closed per record so that other programs can read it between
    // saves; a record that cannot be written is lost, the run goes on.
    QFile file(logFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(LogRecord(fileName, folder));
}

void LoggedRecords::AppendOnce(const QString& logFile, const QString& fileName,
                               const QString& folder) {
    auto records = m_records.find(logFile);
    if (records == m_records.end()) {
        records = m_records.insert(logFile, {});
        QFile file(logFile);
        if (file.open(QIODevice::ReadOnly)) {
            // Lines are read whole with their CR LF, the same bytes LogRecord builds, so a record
            // already in the file compares equal. A file that cannot be opened counts as empty.
            while (!file.atEnd())
                records->insert(file.readLine());
        }
    }
    const QByteArray record = LogRecord(fileName, folder);
    if (records->contains(record))
        return;
    AppendLogRecord(logFile, fileName, folder);
    // The record is remembered even when the append failed, so it is not tried again in this run.
    records->insert(record);
}

bool LogAttachmentSave(UserNotice& notice, bool logSavesTicked, const QString& logFile,
                       const QString& fileName, const QString& folder) {
    if (!LogFileChosen(notice, logSavesTicked, logFile))
        return false;
    if (logSavesTicked)
        AppendLogRecord(logFile, fileName, folder);
    return true;
}
