#pragma once

#include <QString>
#include <functional>

// Every step that makes a change durable (a file written, synced, linked,
// renamed or unlinked, a directory synced) and the moment just before a
// message is replaced pass through here. A test hooks in to stop the program
// at any one of them as a crash would, or to act as a mail client would; the
// program itself sets no hook.
namespace CommitSteps {

// Append: an IMAP server confirmed a changed message, whose old copy is still
// there; the path is the mailbox. FlagsRead: the old copy's flags were read
// again to be carried over, just before it is marked for removal.
enum class Step {
    Create,
    Write,
    Sync,
    Link,
    Rename,
    Unlink,
    SyncDirectory,
    BeforeReplace,
    Append,
    FlagsRead
};

using Hook = std::function<void(Step step, const QString& path)>;

void SetHook(Hook hook);
void Reached(Step step, const QString& path);

} // namespace CommitSteps
