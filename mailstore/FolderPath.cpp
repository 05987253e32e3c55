/*
 * Turns a slash-separated folder path into a folder by walking down from the namespace's top-level
 * folders, one name per segment, each found by exact name. A single closing slash is dropped
 * first, and an empty segment throws.
 */
#include "FolderPath.h"

#include "MailNamespace.h"
#include "MailStoreError.h"

namespace {

std::shared_ptr<MailFolder> FolderNamed(const FolderCollection& folders, const QString& name) {
    // An empty name comes from "//" or a separator at either end: never a folder.
    if (name.isEmpty())
        throw MailStoreError(QStringLiteral("The folder path holds an empty name."));
    return folders.Item(name);
}

} // namespace

QString WithoutClosingSeparator(const QString& path) {
    return path.endsWith('/') && path.size() > 1 ? path.chopped(1) : path;
}

std::shared_ptr<MailFolder> ResolveFolderPath(MailNamespace& space, const QString& path) {
    QString remaining = WithoutClosingSeparator(path);
    std::shared_ptr<MailFolder> current;
    for (qsizetype slash = remaining.indexOf('/'); slash >= 0; slash = remaining.indexOf('/')) {
        const QString name = remaining.left(slash);
        // The first segment is looked up among the top-level stores, and each later one inside the
        // folder found before it.
        current = FolderNamed(current ? *current->Folders() : *space.Folders(), name);
        remaining = remaining.mid(slash + 1);
    }
    // This is null only when no slash was found, as for "Store" alone.
    if (!current)
        throw MailStoreError(QStringLiteral("A folder path names at least two folders."));
    return FolderNamed(*current->Folders(), remaining);
}

std::shared_ptr<MailFolder> ResolveTreePath(MailNamespace& space, const QString& path) {
    const QString trimmed = WithoutClosingSeparator(path);
    return trimmed.contains('/') ? ResolveFolderPath(space, trimmed)
                                 : FolderNamed(*space.Folders(), trimmed);
}
