/*
 * Turns a directory into a folder tree: the root itself, if a Maildir, becomes Inbox,
 * dot-directories at the root that are Maildirs are read as Maildir++ names, and every other
 * subdirectory is walked recursively, keeping only branches that lead to a Maildir. Checks on the
 * path come first so that a missing or unreadable tree fails with a reason.
 */
#include "MaildirTree.h"

#include "MaildirFolder.h"
#include "mailstore/MailStoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

bool IsMaildir(const QDir& dir) {
    return dir.exists(QStringLiteral("cur")) && dir.exists(QStringLiteral("new")) &&
           dir.exists(QStringLiteral("tmp"));
}

bool IsMaildirPart(const QString& name) {
    return name == QLatin1String("cur") || name == QLatin1String("new") ||
           name == QLatin1String("tmp");
}

// Dot-directories are Maildir++ folders at the root and noise below it.
QStringList SubDirectories(const QDir& dir, bool withHidden) {
    QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
    if (withHidden)
        filters |= QDir::Hidden;
    return dir.entryList(filters, QDir::Name);
}

// A directory becomes a folder when it is a Maildir or holds one somewhere
// below it; null otherwise.
std::shared_ptr<MaildirFolder> NestedFolder(const QDir& dir) {
    const bool isMaildir = IsMaildir(dir);
    const auto folder =
        std::make_shared<MaildirFolder>(dir.dirName(), isMaildir ? dir.absolutePath() : QString());
    // Hidden directories are skipped below the root, and inside a Maildir its cur, new and tmp are
    // not folders.
    for (const QString& name : SubDirectories(dir, false)) {
        if (isMaildir && IsMaildirPart(name))
            continue;
        if (auto child = NestedFolder(QDir(dir.filePath(name))))
            folder->AddChild(std::move(child));
    }
    // A plain directory with no Maildir beneath it yields null, so empty branches leave no node.
    return isMaildir || folder->HasChildren() ? folder : nullptr;
}

void AddMaildirPlusPlus(MaildirFolder& top, const QDir& root, const QString& entry) {
    // ".Archive.2020" gives Archive then 2020; a name with an empty part, such as ".Archive..x",
    // is skipped.
    const QStringList names = entry.mid(1).split('.');
    if (names.contains(QString()))
        return;
    std::shared_ptr<MaildirFolder> folder = top.Child(names.first());
    // Each dot-separated part goes one level down through Child, so only the last one gets the
    // path.
    for (qsizetype i = 1; i < names.size(); ++i)
        folder = folder->Child(names[i]);
    folder->SetPath(root.absoluteFilePath(entry));
}

} // namespace

std::shared_ptr<MaildirFolder> OpenMaildirTree(const QString& path, const QString& name) {
    const QFileInfo info(path);
    if (!info.exists())
        throw MailStoreError(QStringLiteral("The mail folder %1 does not exist.").arg(path));
    if (!info.isDir())
        throw MailStoreError(QStringLiteral("The mail folder %1 is not a directory.").arg(path));
    // An unreadable tree would list as empty and hide why.
    if (::access(QFile::encodeName(path).constData(), R_OK | X_OK) != 0) {
        throw MailStoreError(QStringLiteral("The mail folder %1 cannot be read: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const QDir root(info.absoluteFilePath());
    const auto top = std::make_shared<MaildirFolder>(
        name.isEmpty() ? QFileInfo(root.absolutePath()).fileName() : name, QString());
    top->SetStoreRoot(root.absolutePath());
    const bool rootIsMaildir = IsMaildir(root);
    // The root's own messages appear as an Inbox child while the top itself has no path.
    if (rootIsMaildir)
        top->Child(QStringLiteral("Inbox"))->SetPath(root.absolutePath());
    for (const QString& entry : SubDirectories(root, true)) {
        if (entry.startsWith('.')) {
            // Dot-directories that are not Maildirs are ignored.
            if (IsMaildir(QDir(root.filePath(entry))))
                AddMaildirPlusPlus(*top, root, entry);
        } else if (!(rootIsMaildir && IsMaildirPart(entry))) {
            if (auto folder = NestedFolder(QDir(root.filePath(entry))))
                top->AddChild(std::move(folder));
        }
    }
    // Finding nothing in either layout is an error rather than an empty tree.
    if (!top->HasChildren())
        throw MailStoreError(
            QStringLiteral("The mail folder %1 holds no Maildir folder.").arg(path));
    return top;
}
