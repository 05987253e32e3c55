#pragma once

#include "MaildirReplacement.h"
#include "mailstore/StagedFile.h"
#include "mailstore/StoreBatch.h"

#include <QElapsedTimer>
#include <QStringList>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class MaildirItems;

// Changed messages of one Maildir folder stored together. Each step is taken
// for all of them before the next, in the order that keeps every message and
// every attachment through a crash at any point: the saved files synced and
// named, their folders synced; the new message files synced, named in cur/,
// cur/ synced; only then the old files removed. A crash before the names
// reach the disk leaves the messages as they were and no part of a saved
// file under its name; after, it leaves what a single message's replacement
// leaves. The syncs of many files in a row cost about one journal commit.
// The steps of one batch run in a thread of their own while the run reads and
// writes the messages of the next; one batch at a time is under way.
class MaildirBatch : public StoreBatch {
public:
    // One message's change, as its item hands it over.
    struct Change {
        std::shared_ptr<MaildirItems> items;
        int index = 0;
        // Files saved from the message, to land before it changes.
        std::vector<StagedFile> files;
        // The new message file; none when the message did not change or
        // could not be written, and then only the files land.
        std::unique_ptr<MaildirReplacement> replacement;
        std::optional<MailStoreError> error;
        Done done;
        // What the steps did: how many files landed and where, and where
        // the message lives now.
        qsizetype filesLanded = 0;
        QStringList savedInto;
        QString storedAt;
    };

    ~MaildirBatch() override;

    void Add(Change change);
    bool Due() const override;
    void Start() override;
    void Finish() override;

private:
    void TellStored();

    std::vector<Change> m_changes;
    std::size_t m_files = 0;
    qint64 m_bytes = 0;
    QElapsedTimer m_sinceFirst;
    std::future<std::vector<Change>> m_storing;
};
