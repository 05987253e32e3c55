#pragma once

#include <QString>

// The two methods that ask nothing, as ProcessingMode numbers them.
enum class BenchMethod { DeleteAll = 0, SaveAll = 1 };

// One run over the folder "Bench/Inbox" of the Maildir++ tree at storeRoot,
// done in this process; prints "<seconds> <count line>" on stdout, the time
// being that of the run alone. Returns the process's exit code.
int RunThroughEngine(BenchMethod method, const QString& storeRoot, const QString& saveFolder);
// The same run as the user starts it: the real main window, shown on the
// offscreen platform, its Process Your Attachments button clicked and every
// question answered Yes.
int RunThroughWindow(int argc, char** argv, BenchMethod method, const QString& storeRoot,
                     const QString& saveFolder);
