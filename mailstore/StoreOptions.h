#pragma once

#include "MailNamespace.h"

#include <QStringList>
#include <memory>

class ImapAccounts;
class QCommandLineParser;

// Which mail stores to open, from the command line and the environment.
struct StoreOptions {
    StoreOptions() = default;
    // Maildir trees alone.
    StoreOptions(QStringList maildirs) : maildirPaths(std::move(maildirs)) {}

    QStringList maildirPaths;
    QStringList imapUrls;
    // Shared by every copy of the options, so that each account connects
    // and asks for its password once.
    std::shared_ptr<ImapAccounts> imap;
};

// Teaches the command line the store options: --maildir PATH and --imap URL,
// both repeatable, --pass-cmd COMMAND and --imap-timeout SECONDS.
void AddStoreOptions(QCommandLineParser& parser);

// What is wrong with the store options of a parsed command line, in a few
// words for the user without a full stop; empty when nothing is.
QString StoreOptionsError(const QCommandLineParser& parser);
// A path with "~" or "~/..." at its start made absolute: the shell leaves
// "~" alone in "--to=~/Saved" and in quoted paths.
QString WithHomeExpanded(const QString& path);

// The stores of a parsed command line, "~" expanded to the home folder; with
// none given, $MAILDIR, else ~/Maildir. The IMAP accounts get their password
// from the --pass-cmd command when there is one.
StoreOptions StoreOptionsFromParser(const QCommandLineParser& parser);

// The top-level folder name of each store, the Maildir trees first, each in
// the order given: the last component of its path or "user@host", with " (2)", " (3)" ... for the
// second and later store of a name already taken, so that every path leads to one store.
QStringList StoreNames(const StoreOptions& options);

// One line for each store whose name had to be made unique, for the user.
QStringList StoreNameNotes(const StoreOptions& options);

// Opens the stores of the options as one namespace. A store that cannot be
// opened is left out and its reason kept in the namespace; its name stays
// reserved, so no other store takes it. Throws MailStoreError naming every
// path and reason when no store opens.
std::shared_ptr<MailNamespace> OpenNamespace(const StoreOptions& options);
