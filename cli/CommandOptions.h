#pragma once

#include "mailstore/StoreOptions.h"

#include <QDate>
#include <QString>
#include <optional>

// One command as the user gave it, checked for what can be checked without
// opening a store.
struct CommandOptions {
    QString command;
    QString folderPath;
    QString saveFolder;
    // Invalid where the user gave no bound.
    QDate from;
    QDate thru;
    QString logFile;
    bool dryRun = false;
    StoreOptions stores;

    // The date range as the runs test it: a missing bound lets every day
    // through on its side.
    bool DateRangeOn() const { return from.isValid() || thru.isValid(); }
    QDate StartDate() const { return from.isValid() ? from : QDate(1, 1, 1); }
    QDate ThruDate() const { return thru.isValid() ? thru : QDate(9999, 12, 31); }
    // The window's method that the command runs: 1 save all, 0 delete all.
    qint16 Method() const { return command == QLatin1String("save") ? 1 : 0; }
};

// Whether the first argument names one of the commands.
bool IsCommand(const QString& argument);

// The options of "quillmere COMMAND ...", arguments[0] being the program.
// Nothing when the command ends here: its help was printed (exitStatus 0) or
// a usage error was (exitStatus 2).
std::optional<CommandOptions> ParseCommand(const QStringList& arguments, int& exitStatus);
