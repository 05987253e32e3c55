/*
 * Represents one node of a Maildir tree: a name, an optional Maildir path, and child folders.
 * Items builds the message listing once and caches it. ItemsAsTheyStand builds a fresh listing
 * that leaves unfinished replacements alone. CannotChangeReason checks the file system before a
 * rewrite, and Child finds or creates sub-folders by name.
 */
#include "MaildirFolder.h"

#include "MaildirItems.h"
#include "mailstore/FolderCollection.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

MaildirFolder::MaildirFolder(const QString& name, const QString& path)
    : m_name(name), m_path(path) {}

// canonicalFilePath gives an empty string when the directory does not exist.
QString MaildirFolder::Location() const {
    // Symbolic links and "..": one directory, one location.
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).canonicalFilePath();
}

QString MaildirFolder::StoreRoot() const {
    return m_storeRoot.isEmpty() ? QString() : QFileInfo(m_storeRoot).canonicalFilePath();
}

std::shared_ptr<FolderCollection> MaildirFolder::Folders() {
    std::vector<std::shared_ptr<MailFolder>> folders(m_children.begin(), m_children.end());
    // Sorted on each call; m_children keeps its insertion order.
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
    return std::make_shared<FolderCollection>(std::move(folders));
}

std::shared_ptr<ItemCollection> MaildirFolder::Items() {
    // Cached so that every caller shares one listing, along with its open batch and the names
    // Rebind changes.
    if (!m_items)
        m_items = std::make_shared<MaildirItems>(m_path);
    return m_items;
}

std::shared_ptr<ItemCollection> MaildirFolder::ItemsAsTheyStand() {
    return std::make_shared<MaildirItems>(m_path, MaildirItems::Recovery::Leave);
}

QString MaildirFolder::CannotChangeReason() const {
    // A folder with no Maildir of its own has no files to block a change.
    if (m_path.isEmpty())
        return {};
    for (const char* sub : {"cur", "new", "tmp"}) {
        const QByteArray path = QFile::encodeName(m_path + '/' + QLatin1String(sub));
        // Write and search permission are both needed to create, rename and remove entries.
        if (::access(path.constData(), W_OK | X_OK) != 0)
            return QStringLiteral("%1/ cannot be written to (%2)")
                .arg(QLatin1String(sub), QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat cur, tmp;
    if (::stat(QFile::encodeName(m_path + QStringLiteral("/cur")).constData(), &cur) != 0 ||
        ::stat(QFile::encodeName(m_path + QStringLiteral("/tmp")).constData(), &tmp) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // rename cannot move a file across devices.
    if (cur.st_dev != tmp.st_dev)
        return QStringLiteral("its tmp/ is on another file system than its cur/");
    return {};
}

std::shared_ptr<MaildirFolder> MaildirFolder::Child(const QString& name) {
    for (const auto& child : m_children) {
        if (child->Name() == name)
            return child;
    }
    // The search above keeps names unique, so a new, pathless child is added only for a name not
    // seen before.
    return m_children.emplace_back(std::make_shared<MaildirFolder>(name, QString()));
}
