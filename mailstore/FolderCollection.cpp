/*
 * Holds one level's folders in store order and finds one by 1-based position or by exact name,
 * throwing MailStoreError when neither matches.
 */
#include "FolderCollection.h"

#include "MailStoreError.h"

FolderCollection::FolderCollection(std::vector<std::shared_ptr<MailFolder>> folders)
    : m_folders(std::move(folders)) {}

int FolderCollection::Count() const {
    return static_cast<int>(m_folders.size());
}

std::shared_ptr<MailFolder> FolderCollection::Item(int index) const {
    if (index < 1 || index > Count())
        throw MailStoreError(QStringLiteral("There is no folder number %1.").arg(index));
    // Position 1 maps to element 0, so Count() maps to the last element.
    return m_folders[static_cast<size_t>(index - 1)];
}

std::shared_ptr<MailFolder> FolderCollection::Item(const QString& name) const {
    for (const auto& folder : m_folders) {
        if (folder->Name() == name)
            return folder;
    }
    throw MailStoreError(QStringLiteral("There is no folder named \"%1\".").arg(name));
}
