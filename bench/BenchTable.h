#pragma once

#include "BenchRuns.h"

// The main() of save_all_run and delete_all_run.
//   PROGRAM [messages [megabytes [repetitions]]]
// generates a folder of `messages` messages (default 5000) whose attachments
// decode to `megabytes` (default 1024), then, for each repetition and job in
// turn, copies it durably (the floor) and runs the method over the fresh copy
// in a process of its own. Prints each measurement as it is taken and then a
// table of medians: time, floor, ratio, seconds per GB decoded, peak RSS.
int BenchMain(int argc, char** argv, BenchMethod method);
