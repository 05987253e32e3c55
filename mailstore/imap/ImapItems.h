#pragma once

#include "ListedMessage.h"
#include "mailstore/ItemCollection.h"

#include <QByteArray>
#include <memory>
#include <vector>

class ImapSession;

// The messages of one mailbox, listed once by a single UID FETCH, in UID
// order. A message that Save replaces keeps its number and points at the
// new UID from then on.
class ImapItems : public ItemCollection, public std::enable_shared_from_this<ImapItems> {
public:
    // An empty mailbox name lists nothing: a folder that only holds folders.
    ImapItems(std::shared_ptr<ImapSession> session, const QByteArray& mailbox);

    int Count() const override;
    std::unique_ptr<SafeMailItem> Item(int index) override;

    ImapSession& Session() const { return *m_session; }
    const QByteArray& Mailbox() const { return m_mailbox; }
    uint32_t UidValidity() const { return m_uidValidity; }
    // The message at index is now the one with this UID and these flags.
    void Rebind(int index, uint32_t uid, const QByteArrayList& flags);

private:
    std::shared_ptr<ImapSession> m_session;
    QByteArray m_mailbox;
    uint32_t m_uidValidity = 0;
    std::vector<ListedMessage> m_messages;
};
