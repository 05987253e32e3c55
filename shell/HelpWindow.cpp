/*
 * Shows the help page, first through the desktop's own program for it and otherwise in a text
 * browser window owned by the calling widget. HelpFilePath prefers the installed copy; ShowHelp
 * checks that the file exists, tries ShellOpen, then uses HelpBrowser to reuse or build the window
 * inside the program.
 */
#include "HelpWindow.h"

#include "DesktopSeams.h"
#include "Twips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace {

const QString WindowName = QStringLiteral("HelpWindow");

QTextBrowser* HelpBrowser(QWidget* owner) {
    // A browser left open by an earlier call is found by its object name and reused, so repeated
    // requests raise one window rather than stacking new ones.
    if (auto* open = owner->findChild<QTextBrowser*>(WindowName, Qt::FindDirectChildrenOnly))
        return open;
    auto* browser = new QTextBrowser(owner);
    browser->setObjectName(WindowName);
    browser->setWindowFlags(Qt::Window);
    // Closing deletes the window, so the next call builds a new one.
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowTitle(QStringLiteral("Quillmere Help"));
    browser->setOpenExternalLinks(true);
    browser->resize(TwipsSize(10080, 9000));
    return browser;
}

} // namespace

QString HelpFilePath() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString installed =
        QDir::cleanPath(programFolder.filePath(QStringLiteral("../share/quillmere/help.html")));
    return QFileInfo::exists(installed) ? installed
                                        : programFolder.filePath(QStringLiteral("help.html"));
}

void ShowHelp(QWidget* owner) {
    const QString path = HelpFilePath();
    const bool found = QFileInfo::exists(path);
    if (found && ShellOpen(path))
        return;
    QTextBrowser* browser = HelpBrowser(owner);
    if (found)
        browser->setSource(QUrl::fromLocalFile(path));
    else
        browser->setPlainText(QStringLiteral("The help file %1 could not be found.").arg(path));
    browser->show();
    browser->raise();
    browser->activateWindow();
}
