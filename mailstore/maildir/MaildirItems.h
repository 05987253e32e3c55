#pragma once

#include "mailstore/ItemCollection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class MaildirBatch;

// The message files of one Maildir folder (new/ and cur/), in file-name order,
// which is delivery order. The list is taken once; a message that Save
// rewrites under a new name keeps its place.
class MaildirItems : public ItemCollection, public std::enable_shared_from_this<MaildirItems> {
public:
    // Whether the listing first finishes the replacements a crash left.
    enum class Recovery { Finish, Leave };

    // folderPath "" lists nothing: a folder that only holds other folders.
    explicit MaildirItems(const QString& folderPath, Recovery recovery = Recovery::Finish);

    int Count() const override;
    std::unique_ptr<SafeMailItem> Item(int index) override;
    std::shared_ptr<StoreBatch> OpenBatch() override;

    // The message at index now lives in the file at path, in new/ or cur/ of
    // this folder.
    void Rebind(int index, const QString& path);

private:
    // Appends file to m_names; returns where it begins.
    qsizetype Append(QByteArrayView file);
    QByteArrayView File(qsizetype start) const;

    QString m_folderPath;
    // Every file as "cur/<name>" or "new/<name>" in the file system's
    // encoding, each ended by a NUL, in one buffer: a folder of 100,000
    // messages is held in a few megabytes, and the names that Rebind appends
    // during a run leave no small blocks behind between the run's short-lived
    // ones, which would keep the heap from shrinking. A replaced name's bytes
    // stay: a run stores a message a few times at most.
    QByteArray m_names;
    // Where each message's file begins in m_names, in listing order.
    QList<qsizetype> m_starts;
    std::weak_ptr<MaildirBatch> m_batch;
};
