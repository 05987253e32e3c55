#include "FolderChooser.h"

#include "shell/DesktopSeams.h"
#include "shell/HistoryList.h"
#include "shell/Settings.h"

#include <QComboBox>
#include <QDir>

namespace {

struct ChooserValues {
    QString title;
    QString fileName;
    QString startFolderKey;
    QString historyKey;
};

// What tells the two choosers apart.
const ChooserValues& ValuesOf(FolderChooser chooser) {
    // The main window's preset name lets the user confirm a folder without
    // picking a file; the action dialog's empty one takes any file, or any
    // typed name.
    static const ChooserValues saveFolder{
        QStringLiteral("Browse to your desired folder and then click the 'Open' button (we will "
                       "supply the filename)"),
        QStringLiteral("See Title Bar - Do Not Empty Filename Field."),
        QStringLiteral("SaveFileFolder"), QStringLiteral("SaveFolder")};
    static const ChooserValues randomFileFolder{
        QStringLiteral(
            "Select an existing file ... OR ENTER A FILE NAME ... if none already exist."),
        QString(), QStringLiteral("RandomFileFolder"), QStringLiteral("RandomFileFolderList")};
    return chooser == FolderChooser::SaveFolder ? saveFolder : randomFileFolder;
}

} // namespace

void BrowseForFolder(FolderChooser chooser, QComboBox* box) {
    const ChooserValues& values = ValuesOf(chooser);
    QString startFolder = ReadSetting(values.startFolderKey, QString());
    if (startFolder.isEmpty())
        startFolder = QDir::homePath();
    // What the user typed into the box counts more than the last folder picked.
    if (!box->currentText().isEmpty())
        startFolder = box->currentText();

    const std::optional<QString> path =
        ShowFileDialog({values.title, startFolder, QString(), values.fileName});
    if (!path)
        return;
    if (!path->isEmpty()) {
        const QString folder = path->left(path->lastIndexOf(QLatin1Char('/')) + 1);
        box->setEditText(folder);
        WriteSetting(values.startFolderKey, folder);
    }
    SaveHistoryList(box, values.historyKey);
}
