#pragma once

#include "ListedMessage.h"
#include "ScratchFile.h"
#include "mailstore/SafeMailItem.h"

#include <memory>

class ImapItems;
class MimeMessage;

// One message of an IMAP folder. What the listing told is answered without
// downloading; the message itself is fetched into a ScratchFile only when
// its attachments or body are asked for. Save appends the changed
// message and removes the old one only once the new one is on the server.
class ImapMessage : public SafeMailItem {
public:
    ImapMessage(std::shared_ptr<ImapItems> items, int index, ListedMessage listed);
    ~ImapMessage() override;

    QString Subject() const override;
    void SetSubject(const QString& subject) override;
    QDateTime ReceivedTime() const override;
    QString SenderName() const override;
    QString SenderAddress() const override;
    QString MessageId() const override;
    uint32_t Uid() const override { return m_listed.uid; }
    QString Body() const override;

    int AttachmentCount() const override;
    std::shared_ptr<Attachment> AttachmentAt(int index) override;

    bool MarkedDeleted() const override;
    bool KeepsSealedParts() const override;
    void CheckChangeable() const override;
    void Save() override;

private:
    MimeMessage& Downloaded() const;
    void ReplaceOldCopy(uint32_t oldUid, uint32_t newUid);
    void Append(const ScratchFile& file);

    std::shared_ptr<ImapItems> m_items;
    int m_index;
    ListedMessage m_listed;
    // The message parses its parts from this file as they are needed, so
    // the file lives as long as the parsed message.
    mutable std::unique_ptr<ScratchFile> m_file;
    mutable std::shared_ptr<MimeMessage> m_message;
};
