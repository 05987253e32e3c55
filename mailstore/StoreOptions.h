#pragma once

#include "MailNamespace.h"

#include <QStringList>

// Which mail stores to open, from the command line and the environment.
struct StoreOptions {
    QStringList maildirPaths;
};

// --maildir PATH, repeatable; with none, $MAILDIR, else ~/Maildir.
StoreOptions StoreOptionsFromArguments(const QStringList& arguments);

// Opens every store of the options as one namespace; throws MailStoreError
// naming the path and the reason when one cannot be opened.
std::shared_ptr<MailNamespace> OpenNamespace(const StoreOptions& options);
