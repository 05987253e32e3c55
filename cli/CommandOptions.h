#pragma once

#include "mailstore/StoreOptions.h"
#include "processing/RunOptions.h"

#include <QString>
#include <optional>

// One command as the user gave it, checked for what can be checked without
// opening a store.
struct CommandOptions {
    QString command;
    // What the run is told, as the window would tell it; a missing date
    // bound lets every day through on its side.
    RunOptions run;
    bool dryRun = false;
    // Standard output is one JSON object per line.
    bool json = false;
    StoreOptions stores;
};

// Whether the first argument names one of the commands.
bool IsCommand(const QString& argument);

// The options of "quillmere COMMAND ...", arguments[0] being the program.
// Nothing when the command ends here: its help was printed (exitStatus 0) or
// a usage error was (exitStatus 2).
std::optional<CommandOptions> ParseCommand(const QStringList& arguments, int& exitStatus);
