/*
 * Gives the default test for folders a tree walk skips: the folder's name, ignoring letter case,
 * against fixed trash, junk and all-mail names.
 */
#include "MailFolder.h"

#include <QStringList>

bool MailFolder::PassedByInTrees() const {
    static const QStringList names{
        QStringLiteral("Trash"),
        QStringLiteral("Deleted Items"),
        QStringLiteral("Deleted Messages"),
        QStringLiteral("Junk"),
        QStringLiteral("Junk E-mail"),
        QStringLiteral("Junk Email"),
        QStringLiteral("Spam"),
        QStringLiteral("Bulk Mail"),
        QStringLiteral("All Mail"),
    };
    return names.contains(Name(), Qt::CaseInsensitive);
}
