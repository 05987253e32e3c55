/*
 * Lists one mailbox's messages when constructed and hands them out by number, from 1 to Count, as
 * ImapMessage objects that share this list.
 */
#include "ImapItems.h"

#include "ImapMessage.h"
#include "ImapSession.h"
#include "mailstore/MailStoreError.h"

ImapItems::ImapItems(std::shared_ptr<ImapSession> session, const QByteArray& mailbox)
    : m_session(std::move(session)), m_mailbox(mailbox) {
    if (!m_mailbox.isEmpty())
        m_messages = m_session->ListMessages(m_mailbox, m_uidValidity);
}

int ImapItems::Count() const {
    return static_cast<int>(m_messages.size());
}

std::unique_ptr<SafeMailItem> ImapItems::Item(int index) {
    if (index < 1 || index > Count())
        throw MailStoreError(QStringLiteral("There is no message number %1.").arg(index));
    // shared_from_this needs this object to be owned by a shared_ptr, as ImapFolder::Items makes
    // it, so each message keeps the list alive.
    return std::make_unique<ImapMessage>(shared_from_this(), index,
                                         m_messages[static_cast<size_t>(index - 1)]);
}

void ImapItems::Rebind(int index, uint32_t uid, const QByteArrayList& flags) {
    // index is 1-based, as in Item.
    ListedMessage& message = m_messages[static_cast<size_t>(index - 1)];
    message.uid = uid;
    message.flags = flags;
}
