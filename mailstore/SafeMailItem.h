#pragma once

#include "Attachment.h"
#include "StoreBatch.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>

// A message of a folder, read and changed through one object. Changes stay in
// memory until Save stores the message back where it came from.
class SafeMailItem {
public:
    virtual ~SafeMailItem() = default;

    virtual QString Subject() const = 0;
    // Putting the subject back to its own value changes nothing stored.
    virtual void SetSubject(const QString& subject) = 0;
    virtual QDateTime ReceivedTime() const = 0;
    virtual QString SenderName() const = 0;
    // The From address alone, "ann@example.com"; empty when there is none.
    virtual QString SenderAddress() const = 0;
    // The Message-ID without its angle brackets; empty when there is none.
    virtual QString MessageId() const = 0;
    // Where the store keeps the message: its UID on an IMAP server (else
    // 0), its file in a local store (else empty).
    virtual uint32_t Uid() const { return 0; }
    virtual QString FilePath() const { return {}; }
    virtual QString Body() const = 0;

    virtual int AttachmentCount() const = 0;
    // index runs from 1 to AttachmentCount().
    virtual std::shared_ptr<Attachment> AttachmentAt(int index) = 0;

    // Mail the user threw away (IMAP \Deleted, Maildir T): a run leaves it
    // alone, as a mail program would.
    virtual bool MarkedDeleted() const { return false; }
    // The message has a signed or encrypted part; it stays byte for byte,
    // and nothing of it is ever offered.
    virtual bool KeepsSealedParts() const { return false; }
    // Throws MailStoreError when the message must be left as it is whatever
    // is removed from it (its structure is ambiguous) and it lists
    // attachments or hides parts too deep to list, so that nothing is saved
    // from it that would then stay in it too, and it is reported.
    virtual void CheckChangeable() const {}
    virtual void Save() = 0;
    // Stores the message with the others of batch, which ItemCollection's
    // OpenBatch gave; done learns what became of it once it is on disk or
    // could not be. The item is not to be changed again. A store without
    // batches stores the message at once.
    virtual void SaveWith(StoreBatch& /*batch*/, const StoreBatch::Done& done) {
        try {
            Save();
        } catch (const MailStoreError& error) {
            done(StoreOutcome{error});
            return;
        }
        done(StoreOutcome{});
    }
};
