#include "OpenedAttachmentPath.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// A name from a message never adds a directory level nor leaves the folder.
QString SingleFileName(QString name) {
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("attachment");
    return name;
}

} // namespace

QString UnusedOpenedAttachmentPath(const QString& attachmentName) {
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/Opened Attachments/");
    const QString name = SingleFileName(attachmentName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();

    QString path = folder + name;
    for (int copy = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++copy)
        path = folder + stem + QStringLiteral(" (%1)").arg(copy) + extension;
    return path;
}
