#include "ImapMessage.h"

#include "ImapItems.h"
#include "ImapSession.h"
#include "mailstore/CommitSteps.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/MimeMessage.h"

#include <QFile>
#include <algorithm>

ImapMessage::ImapMessage(std::shared_ptr<ImapItems> items, int index, ListedMessage listed)
    : m_items(std::move(items)), m_index(index), m_listed(std::move(listed)) {}

ImapMessage::~ImapMessage() = default;

namespace {

// Without UIDPLUS the server does not say which UID an APPEND got; changing
// the message again would leave a copy behind, so it waits for a new listing.
[[noreturn]] void NewUidUnknown() {
    throw MailStoreError(
        QStringLiteral("The server did not tell where it stored the changed message (it lacks "
                       "UIDPLUS); open the folder again to go on with that message."));
}

} // namespace

MimeMessage& ImapMessage::Downloaded() const {
    if (m_message)
        return *m_message;
    if (m_listed.uid == 0)
        NewUidUnknown();
    auto file = std::make_unique<ScratchFile>();
    m_items->Session().FetchMessage(m_items->Mailbox(), m_items->UidValidity(), m_listed.uid,
                                    file->Handle());
    m_message = MimeMessage::Parse(file->Path());
    m_file = std::move(file);
    return *m_message;
}

QString ImapMessage::Subject() const {
    return m_message ? m_message->Subject() : m_listed.subject;
}

void ImapMessage::SetSubject(const QString& subject) {
    if (m_message || subject != m_listed.subject)
        Downloaded().SetSubject(subject);
}

QDateTime ImapMessage::ReceivedTime() const {
    return m_listed.internalDate.ToDateTime();
}

QString ImapMessage::SenderName() const {
    return m_message ? m_message->SenderName() : m_listed.senderName;
}

QString ImapMessage::SenderAddress() const {
    return m_message ? m_message->SenderAddress() : m_listed.senderAddress;
}

QString ImapMessage::MessageId() const {
    return m_message ? m_message->MessageId() : m_listed.messageId;
}

QString ImapMessage::Body() const {
    return Downloaded().Body();
}

int ImapMessage::AttachmentCount() const {
    if (!m_message && !m_listed.mayHaveAttachments)
        return 0;
    return Downloaded().AttachmentCount();
}

std::shared_ptr<Attachment> ImapMessage::AttachmentAt(int index) {
    if (!m_message && !m_listed.mayHaveAttachments)
        throw MailStoreError(QStringLiteral("There is no attachment number %1.").arg(index));
    return Downloaded().AttachmentAt(index);
}

void ImapMessage::Append(const ScratchFile& scratch) {
    QFile file(scratch.Path());
    const bool opened = file.open(QIODevice::ReadOnly);
    const qint64 size = opened ? file.size() : 0;
    uchar* content = size > 0 ? file.map(0, size) : nullptr;
    if (!opened || (size > 0 && !content))
        throw MailStoreError(
            QStringLiteral("The changed message cannot be read back: %1").arg(file.errorString()));
    const uint32_t oldUid = m_listed.uid;
    // Flags the user set meanwhile in another program are kept; a message
    // deleted meanwhile is not brought back.
    const std::optional<ListedMessage> before =
        m_items->Session().CurrentState(m_items->Mailbox(), m_items->UidValidity(), oldUid);
    if (!before)
        throw MailStoreError(
            QStringLiteral("The message \"%1\" was removed from the server by another program "
                           "meanwhile; it is not stored again.")
                .arg(Subject()),
            MailStoreError::Kind::ChangedMeanwhile);
    m_listed.flags = before->flags;
    const uint32_t newUid = m_items->Session().Append(
        m_items->Mailbox(), m_items->UidValidity(), oldUid, reinterpret_cast<const char*>(content),
        size, m_listed.flags, m_listed.internalDate);
    if (content)
        file.unmap(content);
    if (newUid == 0) {
        m_listed.uid = 0;
        m_items->Rebind(m_index, 0, m_listed.flags);
        m_items->Session().Remove(m_items->Mailbox(), m_items->UidValidity(), oldUid);
        return;
    }
    ReplaceOldCopy(oldUid, newUid);
}

// Another program may delete or flag the old message while the new one is
// on its way: a deletion wins, and the new copy goes again; flags set
// meanwhile are carried over. Where the server keeps mod-sequences it
// refuses to mark the old copy if its flags changed after they were read
// here, so no change slips in between; they are read again.
void ImapMessage::ReplaceOldCopy(uint32_t oldUid, uint32_t newUid) {
    ImapSession& session = m_items->Session();
    constexpr int Tries = 5;
    for (int tried = 0;; ++tried) {
        const std::optional<ListedMessage> now =
            session.CurrentState(m_items->Mailbox(), m_items->UidValidity(), oldUid);
        if (!now || tried == Tries) {
            session.TakeBack(m_items->Mailbox(), m_items->UidValidity(), newUid);
            m_items->Rebind(m_index, oldUid, m_listed.flags);
            throw MailStoreError(
                now ? QStringLiteral("The message \"%1\" kept being changed by another program "
                                     "while it was replaced; it stays as it was.")
                          .arg(Subject())
                    : QStringLiteral("The message \"%1\" was removed from the server by another "
                                     "program while its changed copy was stored; the copy was "
                                     "removed again.")
                          .arg(Subject()),
                MailStoreError::Kind::ChangedMeanwhile);
        }
        if (now->flags != m_listed.flags) {
            m_listed.flags = now->flags;
            session.SetFlags(m_items->Mailbox(), m_items->UidValidity(), newUid, now->flags);
        }
        CommitSteps::Reached(CommitSteps::Step::FlagsRead, QString::fromUtf8(m_items->Mailbox()));
        // The new message is on the server: from here on the item is that
        // one, and only now may the old one go.
        m_listed.uid = newUid;
        m_items->Rebind(m_index, newUid, m_listed.flags);
        if (session.Remove(m_items->Mailbox(), m_items->UidValidity(), oldUid, now->modseq) !=
            ImapSession::Removal::Refused)
            return;
        m_listed.uid = oldUid;
    }
}

bool ImapMessage::MarkedDeleted() const {
    return std::any_of(m_listed.flags.begin(), m_listed.flags.end(), [](const QByteArray& flag) {
        return flag.compare("\\Deleted", Qt::CaseInsensitive) == 0;
    });
}

bool ImapMessage::KeepsSealedParts() const {
    return (m_message || m_listed.mayHaveAttachments) && Downloaded().KeepsSealedParts();
}

// A message whose structure shows no attachment is not downloaded to learn
// that it has none.
void ImapMessage::CheckChangeable() const {
    if (!m_message && !m_listed.mayHaveAttachments)
        return;
    const QString ambiguity = Downloaded().AmbiguityToReport();
    if (!ambiguity.isEmpty())
        throw MailStoreError(QStringLiteral("The structure of the message \"%1\" is ambiguous: %2.")
                                 .arg(Subject(), ambiguity),
                             MailStoreError::Kind::StructureAmbiguous);
}

void ImapMessage::Save() {
    if (!m_message || !m_message->IsChanged())
        return;
    CheckChangeable();
    if (m_listed.uid == 0)
        NewUidUnknown();
    auto next = std::make_unique<ScratchFile>();
    std::shared_ptr<MimeMessage> readBack = m_message->WriteVerified(next->Handle(), next->Path());
    Append(*next);
    m_message = readBack;
    m_file = std::move(next);
}
