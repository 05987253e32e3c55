#include "MaildirBatch.h"

#include "MaildirItems.h"
#include "mailstore/DurableFile.h"

#include <QFileInfo>
#include <QSet>
#include <utility>

namespace {

// A batch stays small enough that its open files stay well under the usual
// limit of descriptors, that its syncs wait for little that the disk has not
// written yet (the window is not painted meanwhile), and that a run stopped
// hard loses little work: the messages of a batch not finished are as they
// were and are done again.
constexpr std::size_t MostChanges = 64;
constexpr std::size_t MostFiles = 128;
constexpr qint64 MostBytes = 16 << 20;
constexpr qint64 LongestWaitMs = 500;

struct Landed {
    QStringList folders;
    qsizetype files = 0;
};

Landed LandFiles(MaildirBatch::Change& change) {
    Landed landed;
    for (StagedFile& file : change.files) {
        try {
            file.Land();
        } catch (const MailStoreError& error) {
            // The message keeps every attachment; the files not yet landed
            // go with their objects.
            change.error = error;
            change.replacement.reset();
            break;
        }
        ++landed.files;
        const QString folder = QFileInfo(file.Path()).absolutePath();
        if (!landed.folders.contains(folder))
            landed.folders << folder;
    }
    change.files.clear();
    return landed;
}

template <typename Step>
void ForEachReplacement(std::vector<MaildirBatch::Change>& changes, const Step& step) {
    for (MaildirBatch::Change& change : changes) {
        if (!change.replacement)
            continue;
        try {
            step(change);
        } catch (const MailStoreError& error) {
            change.error = error;
            change.replacement.reset();
        }
    }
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

void MaildirBatch::Finish() {
    std::vector<Change> changes = std::exchange(m_changes, {});
    m_files = 0;
    m_bytes = 0;

    std::vector<Landed> landed;
    QSet<QString> savedInto;
    for (Change& change : changes) {
        landed.push_back(LandFiles(change));
        for (const QString& folder : std::as_const(landed.back().folders))
            savedInto.insert(folder);
    }
    for (const QString& folder : std::as_const(savedInto)) {
        try {
            DurableFile::SyncDirectory(folder);
        } catch (const MailStoreError& error) {
            for (std::size_t i = 0; i < changes.size(); ++i) {
                if (landed[i].folders.contains(folder) && changes[i].replacement) {
                    changes[i].error = error;
                    changes[i].replacement.reset();
                }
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
                if (change.replacement && change.replacement->Folder() == folder) {
                    change.error = error;
                    change.replacement.reset();
                }
            }
        }
    }
    ForEachReplacement(changes, [](Change& change) {
        change.items->Rebind(change.index, change.replacement->RemoveOld());
    });

    for (std::size_t i = 0; i < changes.size(); ++i)
        changes[i].done(StoreOutcome{changes[i].error, landed[i].files});
}
