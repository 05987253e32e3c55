/*
 * Converts IMAP flags between libetpan structures and their names, both ways through one table of
 * the five system flags.
 */
#include "ImapFlags.h"

#include <cstring>

namespace {

struct SystemFlag {
    int type;
    const char* name;
};

constexpr SystemFlag SystemFlags[] = {
    {MAILIMAP_FLAG_ANSWERED, "\\Answered"}, {MAILIMAP_FLAG_FLAGGED, "\\Flagged"},
    {MAILIMAP_FLAG_DELETED, "\\Deleted"},   {MAILIMAP_FLAG_SEEN, "\\Seen"},
    {MAILIMAP_FLAG_DRAFT, "\\Draft"},
};

} // namespace

QByteArrayList FlagNames(clist* flagFetches) {
    QByteArrayList names;
    for (clistiter* at = flagFetches ? clist_begin(flagFetches) : nullptr; at;
         at = clist_next(at)) {
        const auto* fetched = static_cast<mailimap_flag_fetch*>(clist_content(at));
        // Only fetches of the OTHER kind carry a flag; \Recent comes as another kind and is never
        // listed.
        if (fetched->fl_type != MAILIMAP_FLAG_FETCH_OTHER || !fetched->fl_flag)
            continue;
        const mailimap_flag* flag = fetched->fl_flag;
        // Keywords keep their text; an extension flag is stored without its backslash, so "Junk"
        // comes back as "\Junk".
        if (flag->fl_type == MAILIMAP_FLAG_KEYWORD)
            names << QByteArray(flag->fl_data.fl_keyword);
        else if (flag->fl_type == MAILIMAP_FLAG_EXTENSION)
            names << "\\" + QByteArray(flag->fl_data.fl_extension);
        for (const SystemFlag& system : SystemFlags) {
            if (flag->fl_type == system.type)
                names << QByteArray(system.name);
        }
    }
    return names;
}

mailimap_flag_list* NewFlagList(const QByteArrayList& names) {
    mailimap_flag_list* list = mailimap_flag_list_new_empty();
    for (const QByteArray& name : names) {
        // "\seen" matches "\Seen" case-insensitively and becomes MAILIMAP_FLAG_SEEN with no
        // strings; "\Junk" becomes an extension "Junk"; "$Forwarded" becomes a keyword.
        int type = name.startsWith('\\') ? MAILIMAP_FLAG_EXTENSION : MAILIMAP_FLAG_KEYWORD;
        for (const SystemFlag& system : SystemFlags) {
            if (name.compare(system.name, Qt::CaseInsensitive) == 0)
                type = system.type;
        }
        // Copies are made with strdup for the new flag, which is added to the list returned to the
        // caller.
        char* keyword = type == MAILIMAP_FLAG_KEYWORD ? strdup(name.constData()) : nullptr;
        char* extension =
            type == MAILIMAP_FLAG_EXTENSION ? strdup(name.mid(1).constData()) : nullptr;
        mailimap_flag_list_add(list, mailimap_flag_new(type, keyword, extension));
    }
    return list;
}
