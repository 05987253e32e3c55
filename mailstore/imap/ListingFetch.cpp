/*
 * Turns libetpan's answers to folder-listing and body fetches into plain values. ListingFetchType
 * builds the request; ListedMessages reads each answer's static fields through Read, its flags and
 * its CONDSTORE mod-sequence. FetchedBody and FetchedSizes pick UID, body section and RFC822.SIZE
 * out of answers. Nothing here owns or frees the fetch result, so views returned point into it.
 */
#include "ListingFetch.h"

#include "BodyStructure.h"
#include "ImapFlags.h"
#include "mailstore/HeaderText.h"

#include <QTimeZone>
#include <algorithm>

namespace {

// libetpan's dt_zone already uses the same +hhmm-as-number form, so it is copied as it is.
InternalDate FromImap(const mailimap_date_time* date) {
    return {date->dt_day, date->dt_month, date->dt_year, date->dt_hour,
            date->dt_min, date->dt_sec,   date->dt_zone};
}

// Only the first From address counts as the sender. No From, or an empty list, gives none.
const mailimap_address* SenderOf(const mailimap_envelope* envelope) {
    if (!envelope->env_from || !envelope->env_from->frm_list ||
        clist_isempty(envelope->env_from->frm_list))
        return nullptr;
    return static_cast<mailimap_address*>(clist_content(clist_begin(envelope->env_from->frm_list)));
}

// With no host name the address is just the mailbox part, with no "@".
QString AddressOf(const mailimap_address* address) {
    const QString mailbox = QString::fromUtf8(address->ad_mailbox_name);
    return address->ad_host_name ? mailbox + '@' + QString::fromUtf8(address->ad_host_name)
                                 : mailbox;
}

void Read(const mailimap_msg_att_static* item, ListedMessage& message) {
    switch (item->att_type) {
    case MAILIMAP_MSG_ATT_UID:
        message.uid = item->att_data.att_uid;
        break;
    case MAILIMAP_MSG_ATT_INTERNALDATE:
        message.internalDate = FromImap(item->att_data.att_internal_date);
        break;
    case MAILIMAP_MSG_ATT_ENVELOPE:
        if (const mailimap_envelope* envelope = item->att_data.att_env) {
            message.subject =
                envelope->env_subject ? DecodedText(envelope->env_subject) : QString();
            // Brackets are removed anywhere in the id, not only at its ends.
            if (envelope->env_message_id)
                message.messageId = QString::fromUtf8(envelope->env_message_id)
                                        .trimmed()
                                        .remove(QLatin1Char('<'))
                                        .remove(QLatin1Char('>'));
            if (const mailimap_address* sender = SenderOf(envelope)) {
                message.senderAddress = AddressOf(sender);
                const QString name =
                    sender->ad_personal_name ? DecodedText(sender->ad_personal_name) : QString();
                // A sender with no display name, or one that decodes to nothing, is shown by its
                // address.
                message.senderName = name.isEmpty() ? message.senderAddress : name;
            }
        }
        break;
    case MAILIMAP_MSG_ATT_BODYSTRUCTURE:
        message.mayHaveAttachments = MayHaveAttachments(item->att_data.att_bodystructure);
        break;
    default:
        break;
    }
}

// Any extension item other than CONDSTORE fetch data, or a missing one, counts as no mod-sequence
// (0).
uint64_t ModSequence(const mailimap_extension_data* data) {
    if (!data || data->ext_extension->ext_id != MAILIMAP_EXTENSION_CONDSTORE ||
        data->ext_type != MAILIMAP_CONDSTORE_TYPE_FETCH_DATA)
        return 0;
    return static_cast<const mailimap_condstore_fetch_mod_resp*>(data->ext_data)->cs_modseq_value;
}

template <typename Visit> void ForEachItem(const mailimap_msg_att* answer, Visit visit) {
    for (clistiter* at = clist_begin(answer->att_list); at; at = clist_next(at))
        visit(static_cast<mailimap_msg_att_item*>(clist_content(at)));
}

// The fields of an answer other than its flags.
template <typename Visit> void ForEachStaticField(clistiter* answer, Visit visit) {
    ForEachItem(static_cast<mailimap_msg_att*>(clist_content(answer)),
                [&](const mailimap_msg_att_item* item) {
                    if (item->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC)
                        visit(item->att_data.att_static);
                });
}

} // namespace

// The zone's hours and minutes share its sign because integer division truncates toward zero. For
// -0830 (zone -830), -830/100 is -8 and -830%100 is -30, so the offset is (-480-30)*60 = -30600
// seconds.
QDateTime InternalDate::ToDateTime() const {
    const int offsetSeconds = (zone / 100 * 60 + zone % 100) * 60;
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second),
                     QTimeZone(offsetSeconds));
}

mailimap_fetch_type* ListingFetchType() {
    // The fetch type takes each attribute, so only the returned type needs freeing.
    mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
    for (mailimap_fetch_att* att :
         {mailimap_fetch_att_new_uid(), mailimap_fetch_att_new_internaldate(),
          mailimap_fetch_att_new_flags(), mailimap_fetch_att_new_envelope(),
          mailimap_fetch_att_new_bodystructure()})
        mailimap_fetch_type_new_fetch_att_list_add(type, att);
    return type;
}

std::vector<ListedMessage> ListedMessages(clist* fetchResult) {
    std::vector<ListedMessage> messages;
    // A null result, as when nothing was fetched, gives an empty list.
    for (clistiter* at = fetchResult ? clist_begin(fetchResult) : nullptr; at;
         at = clist_next(at)) {
        ListedMessage message;
        ForEachItem(static_cast<mailimap_msg_att*>(clist_content(at)),
                    [&](const mailimap_msg_att_item* item) {
                        if (item->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC)
                            Read(item->att_data.att_static, message);
                        else if (item->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC)
                            message.flags = FlagNames(item->att_data.att_dyn->att_list);
                        else if (item->att_type == MAILIMAP_MSG_ATT_ITEM_EXTENSION)
                            message.modseq = ModSequence(item->att_data.att_extension_data);
                    });
        // An answer that carried no UID cannot be told apart from others, so it is dropped.
        if (message.uid != 0)
            messages.push_back(std::move(message));
    }
    // The server's answer order is not relied on; sorting gives the UID order the header promises.
    std::sort(messages.begin(), messages.end(),
              [](const ListedMessage& a, const ListedMessage& b) { return a.uid < b.uid; });
    return messages;
}

// The returned view points into fetchResult's buffer and is valid only while that list is alive.
std::optional<QByteArrayView> FetchedBody(clist* fetchResult, uint32_t uid) {
    for (clistiter* at = fetchResult ? clist_begin(fetchResult) : nullptr; at;
         at = clist_next(at)) {
        uint32_t answeredUid = 0;
        std::optional<QByteArrayView> body;
        ForEachStaticField(at, [&](const mailimap_msg_att_static* field) {
            if (field->att_type == MAILIMAP_MSG_ATT_UID)
                answeredUid = field->att_data.att_uid;
            else if (field->att_type == MAILIMAP_MSG_ATT_BODY_SECTION)
                body = QByteArrayView(
                    field->att_data.att_body_section->sec_body_part,
                    static_cast<qsizetype>(field->att_data.att_body_section->sec_length));
        });
        // Untagged FETCH answers for other messages can come along with this one, so only the
        // answer whose UID matches is taken.
        if (answeredUid == uid && body)
            return body;
    }
    return std::nullopt;
}

std::vector<std::pair<uint32_t, uint32_t>> FetchedSizes(clist* fetchResult) {
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (clistiter* at = fetchResult ? clist_begin(fetchResult) : nullptr; at;
         at = clist_next(at)) {
        std::pair<uint32_t, uint32_t> answer{0, 0};
        ForEachStaticField(at, [&](const mailimap_msg_att_static* field) {
            if (field->att_type == MAILIMAP_MSG_ATT_UID)
                answer.first = field->att_data.att_uid;
            else if (field->att_type == MAILIMAP_MSG_ATT_RFC822_SIZE)
                answer.second = field->att_data.att_rfc822_size;
        });
        // Every answer is kept, even one missing a field; a missing UID or size shows as 0.
        sizes.push_back(answer);
    }
    return sizes;
}
