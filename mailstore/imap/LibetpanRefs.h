/*
 * Shared libetpan helpers. Each owning holder frees its object with the matching libetpan free
 * function, and Succeeded folds libetpan's success codes into one test.
 */
#pragma once

#include <libetpan/libetpan.h>
#include <memory>

// What the IMAP session's files share: libetpan's objects in owning
// holders, and whether a result means success.

template <typename T, void (*Free)(T*)> struct LibetpanDeleter {
    // Free is bound at compile time, so each holder type can only call the free function its alias
    // names.
    void operator()(T* object) const { Free(object); }
};
using SetRef = std::unique_ptr<mailimap_set, LibetpanDeleter<mailimap_set, mailimap_set_free>>;
using FetchTypeRef =
    std::unique_ptr<mailimap_fetch_type,
                    LibetpanDeleter<mailimap_fetch_type, mailimap_fetch_type_free>>;
using FlagListRef = std::unique_ptr<mailimap_flag_list,
                                    LibetpanDeleter<mailimap_flag_list, mailimap_flag_list_free>>;
using FetchResultRef = std::unique_ptr<clist, LibetpanDeleter<clist, mailimap_fetch_list_free>>;
using MailboxListRef = std::unique_ptr<clist, LibetpanDeleter<clist, mailimap_list_result_free>>;

// Besides plain success, libetpan reports connecting as success in two forms: already
// authenticated (a PREAUTH greeting) or not yet authenticated. A caller that needs that difference
// must test the raw result.
inline bool Succeeded(int result) {
    return result == MAILIMAP_NO_ERROR || result == MAILIMAP_NO_ERROR_AUTHENTICATED ||
           result == MAILIMAP_NO_ERROR_NON_AUTHENTICATED;
}
