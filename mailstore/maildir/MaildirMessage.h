#pragma once

#include "mailstore/SafeMailItem.h"

#include <QString>
#include <memory>
#include <sys/stat.h>

class MaildirBatch;
class MaildirItems;
class MaildirReplacement;
class MimeMessage;

// One message file of a Maildir folder. Save stores the changed message
// under a new name and removes the old file only once the new one is safe
// on disk.
class MaildirMessage : public SafeMailItem {
public:
    // Bound to a batch, the message's saved files wait to land with its
    // change when SaveWith hands it to that batch.
    MaildirMessage(std::shared_ptr<MaildirItems> items, int index, const QString& path,
                   std::shared_ptr<MaildirBatch> batch = nullptr);

    QString Subject() const override;
    void SetSubject(const QString& subject) override;
    QDateTime ReceivedTime() const override;
    QString SenderName() const override;
    QString SenderAddress() const override;
    QString MessageId() const override;
    QString FilePath() const override { return m_path; }
    QString Body() const override;

    int AttachmentCount() const override;
    std::shared_ptr<Attachment> AttachmentAt(int index) override;

    bool MarkedDeleted() const override;
    bool KeepsSealedParts() const override;
    void CheckChangeable() const override;
    void Save() override;
    void SaveWith(StoreBatch& batch, const StoreBatch::Done& done) override;

private:
    std::unique_ptr<MaildirReplacement>
    WriteReplacement(std::shared_ptr<MimeMessage>& readBack) const;

    std::shared_ptr<MaildirItems> m_items;
    int m_index;
    QString m_path;
    std::shared_ptr<MimeMessage> m_message;
    std::shared_ptr<MaildirBatch> m_batch;
    // The file as it was read: a mail client that renames it keeps these,
    // one that rewrites it does not.
    struct stat m_identity;
};
