#pragma once

#include "FolderCollection.h"

#include <functional>
#include <memory>

// All mail stores the program was given: one top-level folder each.
class MailNamespace {
public:
    explicit MailNamespace(std::shared_ptr<FolderCollection> topLevel)
        : m_topLevel(std::move(topLevel)) {}

    std::shared_ptr<FolderCollection> Folders() const { return m_topLevel; }

private:
    std::shared_ptr<FolderCollection> m_topLevel;
};

// Opens the namespace afresh, or throws MailStoreError when no store can be
// opened. Start-up and every folder resolution call it.
using NamespaceOpener = std::function<std::shared_ptr<MailNamespace>()>;
