#pragma once

#include <QByteArrayList>
#include <libetpan/libetpan.h>

// The flags of a FETCH answer as their IMAP names; \Recent is left out.
QByteArrayList FlagNames(clist* flagFetches);
// A new flag list for APPEND or STORE; the caller owns it.
mailimap_flag_list* NewFlagList(const QByteArrayList& names);
