#pragma once

#include "MailStoreError.h"

#include <QtGlobal>
#include <functional>
#include <limits>
#include <optional>

// What became of a changed message handed to a store, and of the files saved
// from it.
struct StoreOutcome {
    static constexpr qsizetype AllFiles = std::numeric_limits<qsizetype>::max();

    // Why the message is as it was; nothing when its change is stored.
    std::optional<MailStoreError> error;
    // Of the files saved from the message, in the order they were saved, how
    // many are on disk under their names.
    qsizetype filesLanded = AllFiles;
};

// Changed messages that a store makes durable together, with the files saved
// from them: one sync for all their bytes and one per folder, not a few for
// each message. A store that has no such thing stores each message at once.
class StoreBatch {
public:
    using Done = std::function<void(const StoreOutcome& outcome)>;

    virtual ~StoreBatch() = default;

    // Whether enough waits that Start is best called now.
    virtual bool Due() const { return false; }
    // Starts storing what waits, maybe beside the caller; may tell the Done
    // of messages started before.
    virtual void Start() {}
    // Stores everything that waits or is under way, telling each message's
    // Done, in the thread that calls, in the order the messages came.
    virtual void Finish() {}
};
