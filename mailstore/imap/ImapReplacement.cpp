/*
 * Replaces a message on the IMAP server in steps that a lost connection or a killed run can
 * interrupt. Append records a pending replacement (mailbox, old UID, the folder's UIDNEXT, and the
 * content's size and digest) and keeps it on disk before sending APPEND. If the answer is lost,
 * AfterLostAppend reconnects and FindAppended looks for a stored message with the same size and
 * digest. Remove and RemoveNow mark the old copy deleted and expunge it where UIDPLUS allows;
 * removing that old copy closes the pending record. Otherwise the record is kept for
 * SettlePendingReplacement at the next connection, and TakeBack removes the new copy instead.
 */
#include "ImapSession.h"

#include "ImapFlags.h"
#include "LibetpanRefs.h"
#include "ListingFetch.h"
#include "MessageFingerprint.h"
#include "mailstore/CommitSteps.h"
#include "mailstore/MailStoreError.h"

#include <algorithm>
#include <utility>

namespace {

// The server's answer to a conditional STORE names the messages it left
// alone because they changed after the given mod-sequence.
bool InModifiedSet(const mailimap_response_info* answer, uint32_t uid) {
    // A null answer gives no extension items, so the result is false; otherwise each extension
    // item of the answer is looked at in turn.
    for (clistiter* at = answer ? clist_begin(answer->rsp_extension_list) : nullptr; at;
         at = clist_next(at)) {
        const auto* data = static_cast<mailimap_extension_data*>(clist_content(at));
        // Only CONDSTORE response codes of the MODIFIED kind carry the set of skipped messages;
        // any other extension data is passed over.
        if (data->ext_extension->ext_id != MAILIMAP_EXTENSION_CONDSTORE ||
            data->ext_type != MAILIMAP_CONDSTORE_TYPE_RESP_TEXT_CODE)
            continue;
        const auto* code = static_cast<mailimap_condstore_resptextcode*>(data->ext_data);
        if (code->cs_type != MAILIMAP_CONDSTORE_RESPTEXTCODE_MODIFIED)
            continue;
        // Each item is a range from first to last, and a single UID has first equal to last. For
        // example, UID 7 lies in 5:9, and UID 12 lies in 10:*.
        const clist* ranges = code->cs_data.cs_modified_set->set_list;
        for (clistiter* r = clist_begin(const_cast<clist*>(ranges)); r; r = clist_next(r)) {
            const auto* range = static_cast<mailimap_set_item*>(clist_content(r));
            // A range "n:*" has 0 as its last.
            if (uid >= range->set_first && (range->set_last == 0 || uid <= range->set_last))
                return true;
        }
    }
    return false;
}

} // namespace

// Replacing a message: the new one appended, the old one removed, and what a
// lost connection leaves open in between settled at the next connection.

uint32_t ImapSession::Append(const QByteArray& mailbox, uint32_t uidValidity, uint32_t oldUid,
                             const char* content, qint64 size, const QByteArrayList& flags,
                             const InternalDate& date) {
    // Select can reconnect, and a fresh connection settles any earlier pending replacement before
    // this one is recorded below.
    Select(mailbox, uidValidity);
    // The UIDNEXT of the SELECT may lag behind the server's by now, which
    // only widens the search after a lost answer.
    MessageFingerprint fingerprint;
    fingerprint.Add(QByteArrayView(content, size));
    // The flag `appended` stays false until the server confirms. The lowest UID the new copy can
    // get is taken from UIDNEXT, and a zero UIDNEXT widens the later search to the whole folder,
    // from UID 1.
    m_pending = PendingReplacement{mailbox,
                                   uidValidity,
                                   oldUid,
                                   false,
                                   std::max<uint32_t>(m_imap->imap_selection_info->sel_uidnext, 1),
                                   fingerprint.Size(),
                                   fingerprint.Digest()};
    // On disk before the server has the message: a run killed before the
    // old copy is gone leaves the next connection what it needs to finish.
    KeepPending();
    FlagListRef flagList(NewFlagList(flags));
    mailimap_date_time* dateTime = mailimap_date_time_new(
        date.day, date.month, date.year, date.hour, date.minute, date.second, date.zone);
    uint32_t newValidity = 0;
    uint32_t uid = 0;
    // With UIDPLUS the server's APPENDUID fills in newValidity and uid; without it both stay 0.
    const bool uidplus = mailimap_has_uidplus(m_imap);
    const int result = Call([&] {
        return uidplus
                   ? mailimap_uidplus_append(m_imap, mailbox.constData(), flagList.get(), dateTime,
                                             content, static_cast<size_t>(size), &newValidity, &uid)
                   : mailimap_append(m_imap, mailbox.constData(), flagList.get(), dateTime, content,
                                     static_cast<size_t>(size));
    });
    mailimap_date_time_free(dateTime);
    // Set before Check so that, once the server has confirmed, a later settle removes the old copy
    // without searching for the new one.
    m_pending->appended = Succeeded(result);
    try {
        Check(result,
              QStringLiteral("Storing the changed message in %1").arg(QString::fromUtf8(mailbox)));
    } catch (const MailStoreError& error) {
        if (error.kind() != MailStoreError::Kind::Unreachable) {
            // The server refused it: nothing was stored.
            ClosePending();
            throw;
        }
        // The answer was lost, so the message may or may not be on the server; the search in
        // AfterLostAppend decides.
        return AfterLostAppend(error);
    }
    CommitSteps::Reached(CommitSteps::Step::Append, QString::fromUtf8(mailbox));
    // Without UIDPLUS newValidity stays 0, so a listed folder's nonzero UIDVALIDITY never matches
    // and 0 is returned. ImapMessage reads 0 as "new UID unknown".
    return newValidity == uidValidity ? uid : 0;
}

uint32_t ImapSession::AfterLostAppend(const MailStoreError& lost) {
    // Copied because ClosePending resets m_pending while its fields are still needed for the
    // messages below.
    const PendingReplacement pending = *m_pending;
    uint32_t found = 0;
    try {
        Connect();
        Select(pending.mailbox, pending.uidValidity);
        // Connect is called directly, so Select's EnsureConnected finds a live connection. It
        // therefore does not settle this same pending record by itself.
        found = FindAppended(pending);
    } catch (const MailStoreError& error) {
        if (error.kind() != MailStoreError::Kind::Unreachable) {
            // Connected, but the folder can no longer be searched (renumbered,
            // say): nothing may be removed on a guess.
            ClosePending();
            throw MailStoreError(
                QStringLiteral("%1 Whether the server kept the changed message cannot be told "
                               "(%2), so the folder %3 may hold the message twice.")
                    .arg(lost.description(), error.description(),
                         QString::fromUtf8(pending.mailbox)),
                error.kind());
        }
        // Written to disk so that the next connection, in this run or a later one, finishes the
        // replacement.
        KeepPending();
        throw MailStoreError(
            QStringLiteral("%1 Whether the server kept the changed message cannot be told until it "
                           "answers again: the next connection looks, and removes the old copy "
                           "if it did. Until then the folder %2 may hold the message twice.")
                .arg(lost.description(), QString::fromUtf8(pending.mailbox)),
            MailStoreError::Kind::Unreachable);
    }
    // The search ran and found no message of the same size and digest at or above the recorded
    // UIDNEXT.
    if (found == 0) {
        // Nothing reached the server: the message stays as it was.
        ClosePending();
        throw lost;
    }
    return found;
}

uint32_t ImapSession::FindAppended(const PendingReplacement& pending) {
    // Covers the UIDs from uidNext upward. Only UIDs and sizes are fetched at first, so a message
    // is downloaded only when its size matches.
    const SetRef newer(mailimap_set_new_interval(pending.uidNext, 0));
    const FetchTypeRef what(mailimap_fetch_type_new_fetch_att_list_empty());
    mailimap_fetch_type_new_fetch_att_list_add(what.get(), mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(what.get(), mailimap_fetch_att_new_rfc822_size());
    clist* raw = nullptr;
    Check(Call([&] { return mailimap_uid_fetch(m_imap, newer.get(), what.get(), &raw); }),
          QStringLiteral("Looking for the changed message"));
    const FetchResultRef result(raw);
    for (const auto& [uid, size] : FetchedSizes(result.get())) {
        // "n:*" also names the last message when every UID is below n.
        if (uid < pending.uidNext || size != pending.size)
            continue;
        // The digest is fed chunk by chunk, as Append fed the whole content, so equal content
        // gives an equal digest.
        MessageFingerprint stored;
        FetchChunks(pending.mailbox, pending.uidValidity, uid,
                    [&stored](QByteArrayView chunk) { stored.Add(chunk); });
        if (stored.Digest() == pending.digest)
            return uid;
    }
    return 0;
}

void ImapSession::SettlePendingReplacement() {
    // Copied for the same reason as in AfterLostAppend: ClosePending clears m_pending.
    const PendingReplacement pending = *m_pending;
    try {
        Select(pending.mailbox, pending.uidValidity);
        // If neither a confirmed APPEND nor a matching copy is found, nothing reached the server.
        // The old copy then stays and only the record is closed below.
        if (pending.appended || FindAppended(pending) != 0)
            Remove(pending.mailbox, pending.uidValidity, pending.oldUid);
    } catch (const MailStoreError& error) {
        // A lost connection leaves the record as it is, for the next connection to try again.
        if (error.kind() == MailStoreError::Kind::Unreachable)
            throw;
        // The folder is no longer the one the replacement began in
        // (renumbered or removed): nothing is removed on a guess, and the
        // operation that connected goes on.
        ClosePending();
        if (m_notice)
            m_notice(QStringLiteral("Whether a changed message reached the folder %1 on %2 cannot "
                                    "be told (%3); the folder may hold it twice, once with its "
                                    "attachments and once without.")
                         .arg(QString::fromUtf8(pending.mailbox), m_account.Name(),
                              error.description()));
        return;
    }
    ClosePending();
}

void ImapSession::KeepPending() {
    // The record is stored per account. m_pendingKept tells ClosePending that there is a stored
    // record to forget.
    KeepPendingReplacement(m_account, *m_pending);
    m_pendingKept = true;
}

void ImapSession::ClosePending() {
    // Only a record written to disk is forgotten, by account and mailbox; the record in memory is
    // dropped in every case.
    if (m_pendingKept)
        ForgetPendingReplacement(m_account, m_pending->mailbox);
    m_pendingKept = false;
    m_pending.reset();
}

ImapSession::Removal ImapSession::Remove(const QByteArray& mailbox, uint32_t uidValidity,
                                         uint32_t uid, uint64_t unchangedSince) {
    try {
        return RemoveNow(mailbox, uidValidity, uid, unchangedSince);
    } catch (const MailStoreError& error) {
        // Only a lost connection while removing the pending old copy becomes a kept record. Other
        // failures, or the removal of any other message, pass on unchanged.
        if (error.kind() != MailStoreError::Kind::Unreachable || !m_pending ||
            m_pending->oldUid != uid)
            throw;
        KeepPending();
        throw MailStoreError(
            QStringLiteral("%1 The changed message is stored; the next connection removes the "
                           "old copy. Until then the folder %2 holds the message twice.")
                .arg(error.description(), QString::fromUtf8(mailbox)),
            error.kind());
    }
}

void ImapSession::TakeBack(const QByteArray& mailbox, uint32_t uidValidity, uint32_t newUid) {
    // newUid differs from the pending oldUid, so RemoveNow does not close the record itself; hence
    // the explicit ClosePending.
    RemoveNow(mailbox, uidValidity, newUid);
    ClosePending();
}

void ImapSession::SetFlags(const QByteArray& mailbox, uint32_t uidValidity, uint32_t uid,
                           const QByteArrayList& flags) {
    Select(mailbox, uidValidity);
    // FLAGS.SILENT replaces the new copy's flags without the server sending them back.
    const SetRef one(mailimap_set_new_single(uid));
    mailimap_store_att_flags* set =
        mailimap_store_att_flags_new_set_flags_silent(NewFlagList(flags));
    const int result = Call([&] { return mailimap_uid_store(m_imap, one.get(), set); });
    mailimap_store_att_flags_free(set);
    Check(result, QStringLiteral("Carrying flags over to the changed message"));
}

ImapSession::Removal ImapSession::RemoveNow(const QByteArray& mailbox, uint32_t uidValidity,
                                            uint32_t uid, uint64_t unchangedSince) {
    Select(mailbox, uidValidity);
    // Refused means the server left the old copy unmarked because its flags changed after
    // unchangedSince. Nothing is expunged, and ReplaceOldCopy reads the flags again.
    if (!MarkDeleted(uid, unchangedSince))
        return Removal::Refused;
    // The pending record ends only when the message removed is its old copy, in its own mailbox.
    const auto replaced = [&] {
        if (m_pending && m_pending->mailbox == mailbox && m_pending->oldUid == uid)
            ClosePending();
    };
    // Without UIDPLUS the only expunge is the plain one, which would remove every message marked
    // deleted in the folder, so the old copy stays marked.
    if (!mailimap_has_uidplus(m_imap)) {
        replaced();
        // std::exchange returns the earlier value, so this notice is given at most once per
        // session.
        if (!std::exchange(m_toldLeftMarked, true) && m_notice)
            m_notice(QStringLiteral("The IMAP server %1 cannot remove single messages (it lacks "
                                    "UIDPLUS): the old copies of changed messages are left "
                                    "marked as deleted, for your mail program to expunge.")
                         .arg(m_account.Name()));
        return Removal::LeftMarked;
    }
    // UID EXPUNGE limited to this one UID leaves other messages marked deleted in the folder
    // alone.
    const SetRef one(mailimap_set_new_single(uid));
    Check(Call([&] { return mailimap_uid_expunge(m_imap, one.get()); }),
          QStringLiteral("Removing the old message"));
    replaced();
    return Removal::Expunged;
}

bool ImapSession::MarkDeleted(uint32_t uid, uint64_t unchangedSince) {
    // A zero unchangedSince, or a server without CONDSTORE, gives a plain STORE that the server
    // does not refuse for later changes.
    const bool conditional = unchangedSince != 0 && mailimap_has_condstore(m_imap);
    int result = 0;
    if (conditional) {
        // libetpan's own conditional STORE leaves out the blank before the
        // modifier, which servers reject; the command holds numbers only.
        const QByteArray command = QByteArrayLiteral("UID STORE ") + QByteArray::number(uid) +
                                   " (UNCHANGEDSINCE " + QByteArray::number(unchangedSince) +
                                   ") +FLAGS.SILENT (\\Deleted)";
        result = Call([&] { return mailimap_custom_command(m_imap, command.constData()); });
    } else {
        const SetRef one(mailimap_set_new_single(uid));
        mailimap_store_att_flags* deleted =
            mailimap_store_att_flags_new_add_flags_silent(NewFlagList({"\\Deleted"}));
        result = Call([&] { return mailimap_uid_store(m_imap, one.get(), deleted); });
        mailimap_store_att_flags_free(deleted);
    }
    Check(result, QStringLiteral("Marking the old message deleted"));
    // A conditional STORE succeeds even when it skips the message. Only the MODIFIED code in the
    // answer tells that it did, and then false is returned.
    return !conditional || !InModifiedSet(m_imap->imap_response_info, uid);
}
