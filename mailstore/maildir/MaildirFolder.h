#pragma once

#include "mailstore/MailFolder.h"

#include <QString>
#include <memory>
#include <vector>

class MaildirItems;

// A folder of a Maildir tree. Its messages live in the Maildir at path; a
// folder with no path only holds other folders (the top-level folder, or
// "Archive" when only ".Archive.2020" exists).
class MaildirFolder : public MailFolder {
public:
    MaildirFolder(const QString& name, const QString& path);

    QString Name() const override { return m_name; }
    QString Location() const override;
    QString StoreRoot() const override;
    std::shared_ptr<FolderCollection> Folders() override;
    std::shared_ptr<ItemCollection> Items() override;
    std::shared_ptr<ItemCollection> ItemsAsTheyStand() override;
    // A rewrite needs cur/, new/ and tmp/ writable, and tmp/ on the file
    // system of cur/ so that a new file can be renamed into place.
    QString CannotChangeReason() const override;
    // A folder of the tree without a Maildir of its own only holds folders.
    bool HoldsMessages() const override { return !m_path.isEmpty(); }

    void SetPath(const QString& path) { m_path = path; }
    void SetStoreRoot(const QString& root) { m_storeRoot = root; }
    // The sub-folder of that name, created without messages when missing.
    std::shared_ptr<MaildirFolder> Child(const QString& name);
    void AddChild(std::shared_ptr<MaildirFolder> child) { m_children.push_back(std::move(child)); }
    bool HasChildren() const { return !m_children.empty(); }

private:
    QString m_name;
    QString m_path;
    QString m_storeRoot;
    std::vector<std::shared_ptr<MaildirFolder>> m_children;
    std::shared_ptr<MaildirItems> m_items;
};
