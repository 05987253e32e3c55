#include "SavedFilePath.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString OneFileNameLevel(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return text;
}

} // namespace

QString WithClosingSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString UnusedSavedFilePath(const QString& folder, const QString& mailFolderPath,
                            const QString& subject, const QString& attachmentName) {
    QString folderPart = mailFolderPath;
    folderPart.replace(QLatin1Char('/'), QLatin1Char('~'));
    const QString prefix =
        WithClosingSeparator(folder) +
        OneFileNameLevel(QStringLiteral("F) ") + folderPart + QStringLiteral(" S) ") + subject +
                         QStringLiteral("  A)"));
    const QString name = OneFileNameLevel(attachmentName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();

    QString path = prefix + name;
    for (int copy = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++copy)
        path = prefix + stem + QStringLiteral(" (%1)").arg(copy) + extension;
    return path;
}
