/*
 * Turns the command-line store options into StoreOptions and opens them as one mail namespace.
 * AddStoreOptions registers the options before StoreOptionsError and StoreOptionsFromParser read
 * the parsed values. StoreNames gives every store its top-level name, Maildir paths first and then
 * IMAP URLs, and OpenNamespace walks the stores in that same order so names[i] belongs to the i-th
 * store; StoreNameNotes reports each store that was renamed. One ImapAccounts object is made per
 * parse and shared by copies of the options.
 */
#include "StoreOptions.h"

#include "MailStoreError.h"
#include "imap/ImapAccounts.h"
#include "imap/ImapFolder.h"
#include "imap/ImapTree.h"
#include "imap/PasswordCommand.h"
#include "imap/ScratchFile.h"
#include "maildir/MaildirFolder.h"
#include "maildir/MaildirTree.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString MaildirOption = QStringLiteral("maildir");
const QString ImapOption = QStringLiteral("imap");
const QString PasswordCommandOption = QStringLiteral("pass-cmd");
const QString ImapTimeoutOption = QStringLiteral("imap-timeout");
// An hour of silence is no server anyone waits for.
constexpr int LongestImapTimeout = 3600;

// The seconds of --imap-timeout; 0 when they are not a whole number from 1
// to an hour.
int ImapTimeoutSeconds(const QCommandLineParser& parser) {
    // "90" gives 90; "0", "7200" and "abc" (toInt fails) all give 0, which callers treat as
    // invalid.
    bool number = false;
    const int seconds = parser.value(ImapTimeoutOption).toInt(&number);
    return number && seconds >= 1 && seconds <= LongestImapTimeout ? seconds : 0;
}

// Cleaning the absolute path drops a trailing slash, so "/home/me/Mail/" gives "Mail" rather than
// an empty name.
QString LastComponent(const QString& path) {
    return QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).fileName();
}

// What each store was given as, and the name it would like, in the order of
// StoreNames.
struct Given {
    QString given;
    QString name;
};

// The order must match StoreNames and OpenNamespace, which index names by position: Maildir paths
// first, then URLs.
QList<Given> GivenStores(const StoreOptions& options) {
    QList<Given> stores;
    for (const QString& path : options.maildirPaths)
        stores.append({path, LastComponent(path)});
    for (const QString& url : options.imapUrls) {
        QString name = url;
        try {
            // A valid URL is named user@host, without the port.
            name = ParseImapUrl(url).Name();
        } catch (const MailStoreError&) {
            // Named as given; opening it says what is wrong.
        }
        stores.append({url, name});
    }
    return stores;
}

} // namespace

// "~/Saved" becomes the home folder plus "/Saved"; "~me/x" and "a/~" are returned unchanged.
QString WithHomeExpanded(const QString& path) {
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

void AddStoreOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        MaildirOption,
        QStringLiteral("Opens the Maildir tree at <path> as one top-level mail folder, named "
                       "after the path's last component; a later store of a name already taken "
                       "is named with \" (2)\", \" (3)\" ... added. Repeatable; without it "
                       "$MAILDIR, else ~/Maildir."),
        QStringLiteral("path")));
    parser.addOption(QCommandLineOption(
        ImapOption,
        QStringLiteral("Opens the IMAP account at <url> as one top-level mail folder named "
                       "user@host: imaps://user@host[:port], or imap://user@host[:port] with "
                       "STARTTLS (clear text only to 127.0.0.1 and ::1). Repeatable, mixes with "
                       "--maildir."),
        QStringLiteral("url")));
    parser.addOption(QCommandLineOption(
        PasswordCommandOption,
        QStringLiteral(
            "Runs <command> through the shell for the IMAP password: the first line "
            "it prints, e.g. --pass-cmd \"pass show mail/work\". Without it the "
            "desktop keyring (when remembered) gives it, else the window's dialog, or for a "
            "command a question on the terminal; under cron give --pass-cmd."),
        QStringLiteral("command")));
    // The default is DefaultAnswerSeconds, so an absent option still passes the range check in
    // StoreOptionsError.
    parser.addOption(QCommandLineOption(
        ImapTimeoutOption,
        QStringLiteral("An IMAP server that sends nothing for <seconds> while it owes an answer "
                       "counts as gone: the step fails as if the connection had dropped, and "
                       "the run says so at its end. Connecting and the server's greeting wait "
                       "30 seconds at most, or <seconds> when shorter. Default 60."),
        QStringLiteral("seconds"), QString::number(ImapSession::DefaultAnswerSeconds)));
}

QString StoreOptionsError(const QCommandLineParser& parser) {
    // Only the timeout is checked here; a bad Maildir path or URL is reported when OpenNamespace
    // opens it.
    if (ImapTimeoutSeconds(parser) == 0)
        return QStringLiteral("--imap-timeout %1 is not a number of seconds from 1 to %2")
            .arg(parser.value(ImapTimeoutOption))
            .arg(LongestImapTimeout);
    return {};
}

StoreOptions StoreOptionsFromParser(const QCommandLineParser& parser) {
    StoreOptions options;
    // Expanded here because the shell leaves "~" alone in "--maildir=~/x" and in quoted paths.
    for (const QString& path : parser.values(MaildirOption))
        options.maildirPaths.append(WithHomeExpanded(path));
    options.imapUrls = parser.values(ImapOption);
    const QString passwordCommand = parser.value(PasswordCommandOption);
    options.imap = std::make_shared<ImapAccounts>();
    // 0 marks an invalid value, which leaves the accounts' default timeout in place.
    if (const int seconds = ImapTimeoutSeconds(parser))
        options.imap->SetAnswerSeconds(seconds);
    if (!passwordCommand.isEmpty())
        options.imap->SetPasswordSource(
            [passwordCommand](const ImapAccount&) { return RunPasswordCommand(passwordCommand); });
    // The fallback applies only when neither kind of store was given; $MAILDIR is used as it
    // stands.
    if (options.maildirPaths.isEmpty() && options.imapUrls.isEmpty()) {
        const QString fromEnvironment = qEnvironmentVariable("MAILDIR");
        options.maildirPaths.append(fromEnvironment.isEmpty()
                                        ? QDir::homePath() + QStringLiteral("/Maildir")
                                        : fromEnvironment);
    }
    return options;
}

QStringList StoreNames(const StoreOptions& options) {
    QStringList names;
    QSet<QString> taken;
    for (const Given& store : GivenStores(options)) {
        const QString& base = store.name;
        QString name = base;
        // Given bases "Mail", "Mail" and "Mail (2)", the names come out as "Mail", "Mail (2)" and
        // "Mail (2) (2)", since the third finds "Mail (2)" taken.
        for (int number = 2; taken.contains(name); ++number)
            name = QStringLiteral("%1 (%2)").arg(base).arg(number);
        taken.insert(name);
        names.append(name);
    }
    return names;
}

QStringList StoreNameNotes(const StoreOptions& options) {
    const QStringList names = StoreNames(options);
    const QList<Given> stores = GivenStores(options);
    QStringList notes;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Both lists come from the same options in the same order and length, so index i is the
        // same store in each.
        if (names[i] != stores[i].name) {
            notes.append(QStringLiteral("Another mail store is already named \"%1\"; the one at "
                                        "%2 is named \"%3\".")
                             .arg(stores[i].name, stores[i].given, names[i]));
        }
    }
    return notes;
}

std::shared_ptr<MailNamespace> OpenNamespace(const StoreOptions& options) {
    // Whatever store this start uses, messages that a killed run left
    // downloaded go now.
    ScratchFile::RemoveLeftovers();
    // Names are worked out for every store before any opens, so a store that fails still holds its
    // name and later stores do not shift.
    const QStringList names = StoreNames(options);
    std::vector<std::shared_ptr<MailFolder>> stores;
    QStringList unopened;
    for (qsizetype i = 0; i < options.maildirPaths.size(); ++i) {
        try {
            stores.push_back(OpenMaildirTree(options.maildirPaths[i], names[i]));
        } catch (const MailStoreError& error) {
            unopened.append(error.description());
        }
    }
    // IMAP stores follow the Maildir ones in names, so their names start at this offset.
    const qsizetype firstImap = options.maildirPaths.size();
    for (qsizetype i = 0; i < options.imapUrls.size(); ++i) {
        try {
            // Options built from the Maildir-only constructor carry no accounts object.
            if (!options.imap)
                throw MailStoreError(QStringLiteral("The IMAP account %1 was given without its "
                                                    "password source.")
                                         .arg(options.imapUrls[i]));
            const std::shared_ptr<ImapSession> session = options.imap->Session(options.imapUrls[i]);
            // StartRun is called on the session before its tree is opened.
            session->StartRun();
            stores.push_back(OpenImapTree(session, names[firstImap + i]));
        } catch (const MailStoreError& error) {
            unopened.append(error.description());
        }
    }
    // Each failure adds a reason, so an empty list here means no store was given at all.
    if (stores.empty()) {
        throw MailStoreError(unopened.isEmpty() ? QStringLiteral("No mail store was given.")
                                                : unopened.join('\n'));
    }
    // The reasons of stores that failed travel with the namespace beside the ones that opened.
    return std::make_shared<MailNamespace>(std::make_shared<FolderCollection>(std::move(stores)),
                                           unopened);
}
