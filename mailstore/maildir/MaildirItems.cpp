#include "MaildirItems.h"

#include "MaildirMessage.h"
#include "mailstore/MailStoreError.h"

#include <QDir>
#include <algorithm>

MaildirItems::MaildirItems(const QString& folderPath) {
    if (folderPath.isEmpty())
        return;
    QList<QPair<QString, QString>> files;
    for (const char* sub : {"new", "cur"}) {
        const QDir dir(folderPath + '/' + QLatin1String(sub));
        for (const QString& name : dir.entryList(QDir::Files))
            files.append({name, dir.filePath(name)});
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        m_paths.append(file.second);
}

int MaildirItems::Count() const {
    return static_cast<int>(m_paths.size());
}

std::unique_ptr<SafeMailItem> MaildirItems::Item(int index) {
    if (index < 1 || index > Count())
        throw MailStoreError(QStringLiteral("There is no message number %1.").arg(index));
    return std::make_unique<MaildirMessage>(shared_from_this(), index, m_paths[index - 1]);
}

void MaildirItems::Rebind(int index, const QString& path) {
    m_paths[index - 1] = path;
}
