#include "StoreOptions.h"

#include "MailStoreError.h"
#include "maildir/MaildirFolder.h"
#include "maildir/MaildirTree.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString MaildirOption = QStringLiteral("maildir");

// The shell leaves "~" alone in "--maildir=~/Mail" and in quoted paths.
QString WithHomeExpanded(const QString& path) {
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString LastComponent(const QString& path) {
    return QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).fileName();
}

} // namespace

void AddStoreOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        MaildirOption,
        QStringLiteral("Opens the Maildir tree at <path> as one top-level mail folder, named "
                       "after the path's last component; a later store of a name already taken "
                       "is named with \" (2)\", \" (3)\" ... added. Repeatable; without it "
                       "$MAILDIR, else ~/Maildir."),
        QStringLiteral("path")));
}

StoreOptions StoreOptionsFromParser(const QCommandLineParser& parser) {
    StoreOptions options;
    for (const QString& path : parser.values(MaildirOption))
        options.maildirPaths.append(WithHomeExpanded(path));
    if (options.maildirPaths.isEmpty()) {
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
    for (const QString& path : options.maildirPaths) {
        const QString base = LastComponent(path);
        QString name = base;
        for (int number = 2; taken.contains(name); ++number)
            name = QStringLiteral("%1 (%2)").arg(base).arg(number);
        taken.insert(name);
        names.append(name);
    }
    return names;
}

QStringList StoreNameNotes(const StoreOptions& options) {
    const QStringList names = StoreNames(options);
    QStringList notes;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& path = options.maildirPaths[i];
        const QString lastComponent = LastComponent(path);
        if (names[i] != lastComponent) {
            notes.append(QStringLiteral("Another mail store is already named \"%1\"; the one at "
                                        "%2 is named \"%3\".")
                             .arg(lastComponent, path, names[i]));
        }
    }
    return notes;
}

std::shared_ptr<MailNamespace> OpenNamespace(const StoreOptions& options) {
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
    if (stores.empty()) {
        throw MailStoreError(unopened.isEmpty() ? QStringLiteral("No mail store was given.")
                                                : unopened.join('\n'));
    }
    return std::make_shared<MailNamespace>(std::make_shared<FolderCollection>(std::move(stores)),
                                           unopened);
}
