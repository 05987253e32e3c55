#pragma once

#include "RunCounts.h"

class SafeMailItem;

// What every walk of a run (save-all, delete-all, the asking method, the dry
// run, the listing) asks of a message inside its date range before it looks
// at its attachments, so that all of them pass by and count the same mail.
// False when the walk leaves the message alone: it has no attachment, or the
// user threw it away (counted). A message with a signed or encrypted part
// is counted and may still have other attachments. Throws
// MailStoreError for a message that must be left as it is and reported (an
// ambiguous structure).
bool TakesMessage(SafeMailItem& item, RunCounts& counts);
