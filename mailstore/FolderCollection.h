#pragma once

#include "MailFolder.h"

#include <QString>
#include <memory>
#include <vector>

// The folders of one level, in the store's own order.
class FolderCollection {
public:
    FolderCollection() = default;
    explicit FolderCollection(std::vector<std::shared_ptr<MailFolder>> folders);

    int Count() const;
    // index runs from 1 to Count().
    std::shared_ptr<MailFolder> Item(int index) const;
    // The folder of exactly that name; names are compared with letter case.
    std::shared_ptr<MailFolder> Item(const QString& name) const;

private:
    std::vector<std::shared_ptr<MailFolder>> m_folders;
};
