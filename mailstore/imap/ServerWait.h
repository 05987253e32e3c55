#pragma once

#include <functional>

// How a session waits for its server. Without one the caller's thread
// blocks until the server answers; the window sets one that keeps it
// painting, and its Cancel button working during a run, however long a
// slow server takes.
class ServerWait {
public:
    virtual ~ServerWait() = default;
    // Runs request, one blocking exchange with the server that throws
    // nothing, and returns once it is done.
    virtual void Wait(const std::function<void()>& request) = 0;
};
