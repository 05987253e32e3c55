/*
 * Decides, before a run touches anything, whether it must be refused, and words the refusal.
 * RunRefusal asks the mail folder first and stops at its refusal. Only then does the method decide
 * which save-folder check applies: the full one for saving all, the store-only one for asking, and
 * none for deleting. Every save-folder check ends in StoreHolding, which compares the folder's
 * canonical path with the root of each store the namespace lists.
 */
#include "RunPreChecks.h"

#include "mailstore/FolderCollection.h"
#include "mailstore/MailFolder.h"
#include "mailstore/MailNamespace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The store whose files folderText lies among, as "Name (directory)"; empty
// when it lies outside every open store.
QString StoreHolding(const QString& folderText, const MailNamespace& space) {
    // Symbolic links and "..": a folder is where it really is.
    const QString folder = QFileInfo(folderText).canonicalFilePath();
    // A path that does not exist has no canonical form, so it counts as lying outside every store.
    if (folder.isEmpty())
        return {};
    FolderCollection& stores = *space.Folders();
    for (int index = 1; index <= stores.Count(); ++index) {
        const std::shared_ptr<MailFolder> store = stores.Item(index);
        const QString root = store->StoreRoot();
        // The appended slash keeps a sibling such as /mail/store2 from matching the root
        // /mail/store. A store with an empty root is passed over.
        if (!root.isEmpty() && (folder == root || folder.startsWith(root + QLatin1Char('/'))))
            return QStringLiteral("%1 (%2)").arg(store->Name(), root);
    }
    return {};
}

} // namespace

QString MailFolderRefusal(const QString& folderPath, const MailFolder& folder) {
    const QString reason = folder.CannotChangeReason();
    if (reason.isEmpty())
        return {};
    return QStringLiteral("The mail folder %1 cannot be changed: %2. Nothing was changed.")
        .arg(folderPath, reason);
}

QString RunRefusal(RunMethod method, const QString& folderPath, const MailFolder& folder,
                   const QString& saveFolderText, const MailNamespace& space) {
    // The mail folder's refusal comes first, so a run that both folders would refuse names only
    // the mail folder.
    if (const QString refusal = MailFolderRefusal(folderPath, folder); !refusal.isEmpty())
        return refusal;
    switch (method) {
    case RunMethod::SaveAll:
        return SaveFolderRefusal(saveFolderText, space);
    case RunMethod::AskEach:
        // The asking method may save nothing; a folder that is not there is
        // told when an attachment is saved into it.
        return SaveFolderInStoreRefusal(saveFolderText, space);
    case RunMethod::DeleteAll:
        return {};
    }
    return {};
}

QString SaveFolderInStoreRefusal(const QString& folderText, const MailNamespace& space) {
    const QString store = StoreHolding(folderText, space);
    if (store.isEmpty())
        return {};
    return QStringLiteral("The file folder %1 cannot take the attachments: it lies inside the "
                          "mail store %2, which would read the saved files as messages. Nothing "
                          "was changed.")
        .arg(folderText, store);
}

QString SaveFolderRefusal(const QString& folderText, const MailNamespace& space) {
    const QFileInfo folder(folderText);
    // "file/" names no folder, though the file is there.
    const bool fileThere = !folder.exists() && QFileInfo(QDir::cleanPath(folderText)).isFile();
    QString reason;
    if (fileThere)
        reason = QStringLiteral("it is a file, not a folder");
    else if (!folder.exists())
        reason = QStringLiteral("it does not exist");
    else if (!folder.isDir())
        reason = QStringLiteral("it is not a folder");
    else if (::access(QFile::encodeName(folderText).constData(), W_OK | X_OK) != 0)
        reason = QStringLiteral("it cannot be written to (%1)")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Only a folder that passed every local check is compared with the stores, so a missing folder
    // is reported as missing.
    if (reason.isEmpty())
        return SaveFolderInStoreRefusal(folderText, space);
    return QStringLiteral("The file folder %1 cannot take the attachments: %2. Nothing was "
                          "changed.")
        .arg(folderText, reason);
}
