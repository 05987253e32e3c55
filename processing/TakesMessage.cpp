/*
 * It counts deleted and sealed messages, lets CheckChangeable throw for a message that must be
 * left alone, and takes only messages with attachments.
 */
#include "TakesMessage.h"

#include "mailstore/SafeMailItem.h"

bool TakesMessage(SafeMailItem& item, RunCounts& counts) {
    if (item.MarkedDeleted()) {
        ++counts.markedDeleted;
        return false;
    }
    if (item.KeepsSealedParts())
        ++counts.sealed;
    item.CheckChangeable();
    return item.AttachmentCount() > 0;
}
