/*
 * Runs g_mime_init once per process, even when first calls race.
 */
#include "GMimeLibrary.h"

#include "mailstore/GMime.h"
#include <mutex>

void EnsureGMimeInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}
