#pragma once

#include "SafeMailItem.h"

#include <memory>

// The messages of one folder, numbered once when listed; a message rewritten
// by Save keeps its number.
class ItemCollection {
public:
    virtual ~ItemCollection() = default;

    virtual int Count() const = 0;
    // index runs from 1 to Count(); each call binds a new item to the message.
    virtual std::unique_ptr<SafeMailItem> Item(int index) = 0;
    // A batch for the items bound while it lives: their changes and the files
    // saved from them are stored together when it is started or finished.
    virtual std::shared_ptr<StoreBatch> OpenBatch() { return std::make_shared<StoreBatch>(); }
};
