#pragma once

#include <QLockFile>

// Only one copy of the program runs per user: the first one to start holds a
// lock file in the user's runtime folder until it ends.
class InstanceLock {
public:
    InstanceLock();

    // False when another running copy holds the lock. A lock file that names
    // no living owner is stale and taken over. Never waits.
    bool TryAcquire();

private:
    QLockFile m_lock;
};
