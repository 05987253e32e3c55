#include "StoreOptions.h"

#include "MailStoreError.h"
#include "maildir/MaildirFolder.h"
#include "maildir/MaildirTree.h"

#include <QDir>

StoreOptions StoreOptionsFromArguments(const QStringList& arguments) {
    static const QString option = QStringLiteral("--maildir");
    StoreOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option && i + 1 < arguments.size())
            options.maildirPaths.append(arguments[++i]);
        else if (arguments[i].startsWith(option + '='))
            options.maildirPaths.append(arguments[i].mid(option.size() + 1));
    }
    if (options.maildirPaths.isEmpty()) {
        const QString fromEnvironment = qEnvironmentVariable("MAILDIR");
        options.maildirPaths.append(fromEnvironment.isEmpty()
                                        ? QDir::homePath() + QStringLiteral("/Maildir")
                                        : fromEnvironment);
    }
    return options;
}

std::shared_ptr<MailNamespace> OpenNamespace(const StoreOptions& options) {
    std::vector<std::shared_ptr<MailFolder>> stores;
    for (const QString& path : options.maildirPaths)
        stores.push_back(OpenMaildirTree(path));
    if (stores.empty())
        throw MailStoreError(QStringLiteral("No mail store was given."));
    return std::make_shared<MailNamespace>(std::make_shared<FolderCollection>(std::move(stores)));
}
