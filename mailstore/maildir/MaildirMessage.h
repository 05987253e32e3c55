#pragma once

#include "mailstore/SafeMailItem.h"

#include <QString>
#include <memory>
#include <sys/stat.h>

class MaildirItems;
class MimeMessage;

// One message file of a Maildir folder. Save stores the changed message
// under a new name and removes the old file only once the new one is safe
// on disk.
class MaildirMessage : public SafeMailItem {
public:
    MaildirMessage(std::shared_ptr<MaildirItems> items, int index, const QString& path);

    QString Subject() const override;
    void SetSubject(const QString& subject) override;
    QDateTime ReceivedTime() const override;
    QString SenderName() const override;
    QString Body() const override;

    int AttachmentCount() const override;
    std::shared_ptr<Attachment> AttachmentAt(int index) override;

    void CheckChangeable() const override;
    void Save() override;

private:
    QString WriteToTmp(const QString& folder, std::shared_ptr<MimeMessage>& readBack) const;
    QString CurrentOldFile(const QString& folder) const;
    QString Commit(const QString& folder, const QString& tmpPath, const QString& oldPath);
    QString RemoveOld(const QString& folder, QString oldPath, QString newPath) const;

    std::shared_ptr<MaildirItems> m_items;
    int m_index;
    QString m_path;
    std::shared_ptr<MimeMessage> m_message;
    // The file as it was read: a mail client that renames it keeps these,
    // one that rewrites it does not.
    struct stat m_identity;
};
