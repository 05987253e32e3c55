#include "SavedFilePath.h"

#include <QFileInfo>

QString WithClosingSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString WithoutPathCharacters(const QString& text) {
    QString name = text;
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return name;
}

QString SingleFileName(const QString& text) {
    const QString name = WithoutPathCharacters(text);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("attachment");
    return name;
}

QString UnusedPath(const QString& prefix, const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();

    QString path = prefix + name;
    for (int copy = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++copy)
        path = prefix + stem + QStringLiteral(" (%1)").arg(copy) + extension;
    return path;
}

QString UnusedSavedFilePath(const QString& folder, const QString& mailFolderPath,
                            const QString& subject, const QString& attachmentName) {
    QString folderPart = mailFolderPath;
    folderPart.replace(QLatin1Char('/'), QLatin1Char('~'));
    const QString prefix =
        WithClosingSeparator(folder) +
        SingleFileName(QStringLiteral("F) ") + folderPart + QStringLiteral(" S) ") + subject +
                       QStringLiteral("  A)"));
    // The prefix already makes a whole name; only a stray "/" or control
    // character of the attachment's own name needs replacing.
    return UnusedPath(prefix,
                      attachmentName.isEmpty() ? QString() : SingleFileName(attachmentName));
}
