#pragma once

#include "ListedMessage.h"

#include <QByteArrayView>
#include <libetpan/libetpan.h>
#include <optional>
#include <utility>
#include <vector>

// What a folder listing asks for: UID INTERNALDATE FLAGS ENVELOPE
// BODYSTRUCTURE. The caller owns the result.
mailimap_fetch_type* ListingFetchType();
// The answers to that fetch, in UID order.
std::vector<ListedMessage> ListedMessages(clist* fetchResult);
// The body bytes the answer holds for uid; none when the server sent no
// answer for it (the message is gone).
std::optional<QByteArrayView> FetchedBody(clist* fetchResult, uint32_t uid);
// Each answer's UID and RFC822.SIZE, in the order the server sent them.
std::vector<std::pair<uint32_t, uint32_t>> FetchedSizes(clist* fetchResult);
