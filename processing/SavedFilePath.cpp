#include "SavedFilePath.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace {

// The longest file name Linux file systems take, in bytes (NAME_MAX).
constexpr qsizetype LongestFileName = 255;

qsizetype Utf8Size(const QString& text) {
    return text.toUtf8().size();
}

// The longest beginning of text that ends at a character boundary (a whole
// emoji or accented letter, never half of one) and takes at most bytes.
QString CutToBytes(const QString& text, qsizetype bytes) {
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    for (qsizetype at = boundaries.toNextBoundary(); at > 0; at = boundaries.toNextBoundary()) {
        if (Utf8Size(text.left(at)) > bytes)
            break;
        fits = at;
    }
    return text.left(fits);
}

// The pieces of a saved file's name, of which the subject gives way first,
// then the mail folder, then the attachment's stem; its extension stays.
struct NamePieces {
    QString folder;
    QString subject;
    QString stem;
    QString copy;
    QString extension;

    QString Name() const {
        return QStringLiteral("F) ") + folder + QStringLiteral(" S) ") + subject +
               QStringLiteral("  A)") + stem + copy + extension;
    }

    NamePieces Fitted() const {
        NamePieces fitted = *this;
        for (QString* piece : {&fitted.subject, &fitted.folder, &fitted.stem, &fitted.extension}) {
            const qsizetype excess = Utf8Size(fitted.Name()) - LongestFileName;
            if (excess <= 0)
                break;
            *piece = CutToBytes(*piece, Utf8Size(*piece) - excess);
        }
        return fitted;
    }
};

} // namespace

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

bool PathExists(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString UnusedPath(const QString& prefix, const QString& name, const PathTaken& taken) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();

    QString path = prefix + name;
    for (int copy = 2; taken(path); ++copy)
        path = prefix + stem + QStringLiteral(" (%1)").arg(copy) + extension;
    return path;
}

QString UnusedSavedFilePath(const QString& folder, const QString& mailFolderPath,
                            const QString& subject, const QString& attachmentName,
                            const PathTaken& taken, CopyNumbers* copies) {
    QString folderPart = mailFolderPath;
    folderPart.replace(QLatin1Char('/'), QLatin1Char('~'));
    const QString fileName = attachmentName.isEmpty() ? QString() : SingleFileName(attachmentName);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    NamePieces pieces{WithoutPathCharacters(folderPart), WithoutPathCharacters(subject),
                      dot > 0 ? fileName.left(dot) : fileName, QString(),
                      dot > 0 ? fileName.mid(dot) : QString()};
    const QString directory = WithClosingSeparator(folder);
    // A long subject (a chain of "RE: FW:", or CJK text at three bytes a
    // letter) would make the name too long to write; the name is shortened
    // instead, with room for the number a clash adds.
    const QString first = directory + pieces.Fitted().Name();
    int copy = copies ? copies->value(first, 1) : 1;
    auto copyPath = [&] {
        pieces.copy = copy == 1 ? QString() : QStringLiteral(" (%1)").arg(copy);
        return directory + pieces.Fitted().Name();
    };
    QString path = copyPath();
    while (taken(path)) {
        ++copy;
        path = copyPath();
    }
    // Only a name that clashed is remembered: a run of 100,000 saves of
    // different names must not hold 100,000 paths.
    if (copies && copy > 1)
        copies->insert(first, copy);
    return path;
}
