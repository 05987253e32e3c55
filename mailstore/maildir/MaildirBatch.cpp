#include "MaildirBatch.h"

#include "MaildirItems.h"
#include "mailstore/DurableFile.h"

#include <QFileInfo>
#include <QSet>
#include <future>
#include <utility>

namespace {

// A batch stays small enough that its open files stay well under the usual
// limit of descriptors, that the run seldom waits for the batch before it,
// and that a run stopped hard loses little work: the messages of a batch not
// finished are as they were and are done again.
constexpr std::size_t MostChanges = 64;
constexpr std::size_t MostFiles = 128;
constexpr qint64 MostBytes = 16 << 20;
constexpr qint64 LongestWaitMs = 500;

// The message stays as it was: its new file, when not yet named, goes with
// its replacement.
void Fail(MaildirBatch::Change& change, const MailStoreError& error) {
    change.error = error;
    change.replacement.reset();
}

void LandFiles(MaildirBatch::Change& change) {
    for (StagedFile& file : change.files) {
        try {
            file.Land();
        } catch (const MailStoreError& error) {
            // The message keeps every attachment; the files not yet landed
            // go with their objects.
            Fail(change, error);
            break;
        }
        ++change.filesLanded;
        const QString folder = QFileInfo(file.Path()).absolutePath();
        if (!change.savedInto.contains(folder))
            change.savedInto << folder;
    }
    change.files.clear();
}

template <typename Step>
void ForEachReplacement(std::vector<MaildirBatch::Change>& changes, const Step& step) {
    for (MaildirBatch::Change& change : changes) {
        if (!change.replacement)
            continue;
        try {
            step(change);
        } catch (const MailStoreError& error) {
            Fail(change, error);
        }
    }
}

// Takes every step for all the changes, each before the next; touches
// nothing but the files, so that it can run beside the thread that reads and
// writes the next messages.
void StoreChanges(std::vector<MaildirBatch::Change>& changes) {
    using Change = MaildirBatch::Change;
    QSet<QString> savedInto;
    for (Change& change : changes) {
        LandFiles(change);
        for (const QString& folder : std::as_const(change.savedInto))
            savedInto.insert(folder);
    }
    for (const QString& folder : std::as_const(savedInto)) {
        try {
            DurableFile::SyncDirectory(folder);
        } catch (const MailStoreError& error) {
            for (Change& change : changes) {
                if (change.savedInto.contains(folder) && change.replacement)
                    Fail(change, error);
            }
        }
    }

    ForEachReplacement(changes, [](Change& change) { change.replacement->Sync(); });
    QSet<QString> named;
    ForEachReplacement(changes, [&named](Change& change) {
        change.replacement->Name();
        named.insert(change.replacement->Folder());
    });
    for (const QString& folder : std::as_const(named)) {
        try {
            DurableFile::SyncDirectory(folder + QStringLiteral("/cur"));
        } catch (const MailStoreError& error) {
            // The new files may or may not be on disk: the old ones stay, and
            // a listing that finds both keeps the new one.
            for (Change& change : changes) {
                if (change.replacement && change.replacement->Folder() == folder)
                    Fail(change, error);
            }
        }
    }
    ForEachReplacement(changes,
                       [](Change& change) { change.storedAt = change.replacement->RemoveOld(); });
}

} // namespace

void MaildirBatch::Add(Change change) {
    if (m_changes.empty())
        m_sinceFirst.start();
    m_files += change.files.size();
    for (const StagedFile& file : change.files)
        m_bytes += file.Size();
    m_changes.push_back(std::move(change));
}

bool MaildirBatch::Due() const {
    return m_changes.size() >= MostChanges || m_files >= MostFiles || m_bytes >= MostBytes ||
           (!m_changes.empty() && m_sinceFirst.elapsed() >= LongestWaitMs);
}

MaildirBatch::~MaildirBatch() {
    // A batch dropped unfinished (the run ended by an exception) still lets
    // the one in the background end its steps before the files go.
    if (m_storing.valid())
        m_storing.wait();
}

void MaildirBatch::Start() {
    TellStored();
    if (m_changes.empty())
        return;
    m_files = 0;
    m_bytes = 0;
    m_storing = std::async(std::launch::async, [changes = std::exchange(m_changes, {})]() mutable {
        StoreChanges(changes);
        return std::move(changes);
    });
}

void MaildirBatch::Finish() {
    Start();
    TellStored();
}

// Waits for the changes in the background and tells each its outcome, in the
// thread that handed them over.
void MaildirBatch::TellStored() {
    if (!m_storing.valid())
        return;
    std::vector<Change> changes = m_storing.get();
    for (Change& change : changes) {
        if (change.replacement)
            change.items->Rebind(change.index, change.storedAt);
        change.done(StoreOutcome{change.error, change.filesLanded});
    }
}
