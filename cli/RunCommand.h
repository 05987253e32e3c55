#pragma once

// Runs "quillmere COMMAND ..." without a window or a display and returns its
// exit status.
int RunCommand(int argc, char** argv);
