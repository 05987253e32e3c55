/*
 * Wraps one Maildir message file: reads go to the MimeMessage parsed from it, and the stat taken
 * on opening is its identity, by which a save tells whether another program renamed, changed or
 * deleted the file since. Save drives a MaildirReplacement through its steps and then points the
 * item list and this object at the new file; SaveWith hands the unnamed replacement to the
 * message's own batch instead.
 */
#include "MaildirMessage.h"

#include "MaildirBatch.h"
#include "MaildirItems.h"
#include "MaildirNames.h"
#include "MaildirReplacement.h"
#include "mailstore/DurableFile.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/MimeMessage.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

MaildirMessage::MaildirMessage(std::shared_ptr<MaildirItems> items, int index, const QString& path,
                               std::shared_ptr<MaildirBatch> batch)
    : m_items(std::move(items)), m_index(index), m_path(path), m_message(MimeMessage::Parse(path)),
      m_batch(std::move(batch)) {
    // A file gone since the listing fails here, as its identity is needed for any later save.
    if (::stat(QFile::encodeName(path).constData(), &m_identity) != 0)
        throw MailStoreError(QStringLiteral("The message %1 is gone: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (m_batch)
        m_message->StageSaves();
}

QString MaildirMessage::Subject() const {
    return m_message->Subject();
}

void MaildirMessage::SetSubject(const QString& subject) {
    m_message->SetSubject(subject);
}

QDateTime MaildirMessage::ReceivedTime() const {
    const QDateTime received = m_message->ReceivedHeaderTime();
    // The file's modification time is the fallback; a replacement copies the old file's times, so
    // the fallback survives a save.
    return received.isValid() ? received : QFileInfo(m_path).lastModified();
}

QString MaildirMessage::SenderName() const {
    return m_message->SenderName();
}

QString MaildirMessage::SenderAddress() const {
    return m_message->SenderAddress();
}

QString MaildirMessage::MessageId() const {
    return m_message->MessageId();
}

QString MaildirMessage::Body() const {
    return m_message->Body();
}

int MaildirMessage::AttachmentCount() const {
    return m_message->AttachmentCount();
}

std::shared_ptr<Attachment> MaildirMessage::AttachmentAt(int index) {
    return m_message->AttachmentAt(index);
}

bool MaildirMessage::MarkedDeleted() const {
    // Read from the name this object last knew: "x.host:2,ST" has flags "ST", so it counts as
    // marked.
    return MaildirNames::Flags(QFileInfo(m_path).fileName()).contains(QLatin1Char('T'));
}

bool MaildirMessage::KeepsSealedParts() const {
    return m_message->KeepsSealedParts();
}

void MaildirMessage::CheckChangeable() const {
    const QString ambiguity = m_message->AmbiguityToReport();
    if (!ambiguity.isEmpty())
        throw MailStoreError(QStringLiteral("The structure of the message %1 is ambiguous: %2.")
                                 .arg(m_path, ambiguity),
                             MailStoreError::Kind::StructureAmbiguous);
}

std::unique_ptr<MaildirReplacement>
MaildirMessage::WriteReplacement(std::shared_ptr<MimeMessage>& readBack) const {
    CheckChangeable();
    return std::make_unique<MaildirReplacement>(
        m_path, m_identity,
        [&](int fd, const QString& path) { readBack = m_message->WriteVerified(fd, path); });
}

void MaildirMessage::Save() {
    // Saved while bound to a batch, but stored on its own after all.
    m_message->LandStaged();
    // Staged files land even when the message is unchanged, and an unchanged message leaves the
    // file on disk alone.
    if (!m_message->IsChanged())
        return;
    std::shared_ptr<MimeMessage> readBack;
    const std::unique_ptr<MaildirReplacement> replacement = WriteReplacement(readBack);
    // Order matters: bytes are synced before the name appears in cur/, and cur/ is synced before
    // the old file goes, so a crash leaves the old file or both. A throw from any step lets the
    // replacement's destructor remove the file in tmp/.
    replacement->Sync();
    replacement->Name();
    DurableFile::SyncDirectory(replacement->Folder() + QStringLiteral("/cur"));
    m_path = replacement->RemoveOld();
    ::stat(QFile::encodeName(m_path).constData(), &m_identity);
    // The item list and the read-back message follow the new name, so a second Save starts from
    // the file now on disk.
    m_items->Rebind(m_index, m_path);
    readBack->Moved(m_path);
    m_message = readBack;
}

void MaildirMessage::SaveWith(StoreBatch& batch, const StoreBatch::Done& done) {
    if (&batch != m_batch.get())
        return SafeMailItem::SaveWith(batch, done);
    MaildirBatch::Change change;
    change.items = m_items;
    change.index = m_index;
    change.files = m_message->TakeStaged();
    change.filesLanded = m_message->FilesLanded();
    change.done = done;
    try {
        std::shared_ptr<MimeMessage> readBack;
        if (m_message->IsChanged())
            change.replacement = WriteReplacement(readBack);
    } catch (const MailStoreError& error) {
        // A failure travels to the batch inside the change, next to its done, instead of leaving
        // this call.
        change.error = error;
    }
    m_batch->Add(std::move(change));
}
