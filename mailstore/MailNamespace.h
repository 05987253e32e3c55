#pragma once

#include "FolderCollection.h"

#include <QStringList>
#include <functional>
#include <memory>

// All mail stores the program was given: one top-level folder each.
class MailNamespace {
public:
    explicit MailNamespace(std::shared_ptr<FolderCollection> topLevel,
                           QStringList unopened = QStringList())
        : m_topLevel(std::move(topLevel)), m_unopened(std::move(unopened)) {}

    std::shared_ptr<FolderCollection> Folders() const { return m_topLevel; }
    // Why each store that was given but could not be opened is missing.
    const QStringList& Unopened() const { return m_unopened; }

private:
    std::shared_ptr<FolderCollection> m_topLevel;
    QStringList m_unopened;
};

// Opens the namespace afresh, or throws MailStoreError when no store can be
// opened. Start-up and every folder resolution call it.
using NamespaceOpener = std::function<std::shared_ptr<MailNamespace>()>;
