#pragma once

// What a command's exit status tells a script or cron.
enum ExitStatus {
    // Everything asked was done.
    ExitDone = 0,
    // Some attachment or message could not be handled; the command said which.
    ExitNotAllHandled = 1,
    // A usage error, or a store or folder that could not be opened or is held
    // by another run; nothing was changed.
    ExitRefused = 2,
};
