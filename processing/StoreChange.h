#pragma once

#include "mailstore/SafeMailItem.h"

// Stores a message after an attachment left it. The subject is put back to
// its own value first, as the store expects before every save.
inline void StoreChange(SafeMailItem& item) {
    item.SetSubject(item.Subject());
    item.Save();
}
