#pragma once

#include "MailNamespace.h"

#include <QStringList>

class QCommandLineParser;

// Which mail stores to open, from the command line and the environment.
struct StoreOptions {
    QStringList maildirPaths;
};

// Teaches the command line the store options: --maildir PATH, repeatable.
void AddStoreOptions(QCommandLineParser& parser);

// The stores of a parsed command line, "~" expanded to the home folder; with
// none given, $MAILDIR, else ~/Maildir.
StoreOptions StoreOptionsFromParser(const QCommandLineParser& parser);

// The top-level folder name of each store, in the order given: the last
// component of its path, with " (2)", " (3)" ... for the second and later
// store of a name already taken, so that every path leads to one store.
QStringList StoreNames(const StoreOptions& options);

// One line for each store whose name had to be made unique, for the user.
QStringList StoreNameNotes(const StoreOptions& options);

// Opens the stores of the options as one namespace. A store that cannot be
// opened is left out and its reason kept in the namespace; its name stays
// reserved, so no other store takes it. Throws MailStoreError naming every
// path and reason when no store opens.
std::shared_ptr<MailNamespace> OpenNamespace(const StoreOptions& options);
