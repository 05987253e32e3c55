/*
 * Checks BrowseForFolder, which asks for a file through a file dialog and puts that file's folder
 * into an editable combo box, the stored start folder and the stored history list. Each chooser
 * kind has its own dialog title, preset file name and pair of setting keys, given by TextsOf. Most
 * tests swap the dialog for a handler that records the request and returns a canned answer; the
 * last one lets the real dialog come up and accepts it from a queued call.
 */
#include "shell/DesktopSeams.h"
#include "shell/FolderChooser.h"
#include "shell/HistoryList.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// An answer that makes the handler return nullopt, as a cancelled dialog does.
const QString Cancel = QStringLiteral("<cancel>");

// What a chooser kind must pass to the dialog, and the settings it uses.
struct ChooserTexts {
    QString title;
    QString fileName;
    QString startKey;
    QString historyKey;
};

// In order: title, preset file name, key of the start folder, key of the history list.
ChooserTexts TextsOf(FolderChooser chooser) {
    if (chooser == FolderChooser::SaveFolder)
        return {"Browse to your desired folder and then click the 'Open' button (we will supply "
                "the filename)",
                "See Title Bar - Do Not Empty Filename Field.", "SaveFileFolder", "SaveFolder"};
    return {"Select an existing file ... OR ENTER A FILE NAME ... if none already exist.", "",
            "RandomFileFolder", "RandomFileFolderList"};
}

} // namespace

// Lets FolderChooser be a QTest data column.
Q_DECLARE_METATYPE(FolderChooser)

class tst_FolderChooser : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }

    void theBoxGetsTheFolderOfThePickedFile_data() {
        QTest::addColumn<FolderChooser>("chooser");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("storedStart");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("startFolder");
        QTest::addColumn<QString>("folder");

        // The start folder comes from the box text if it has any, else from the stored start
        // folder, else the home folder. The result is the picked path cut after its last slash:
        // "/x/y.txt" gives "/x/", "/report.doc" gives "/".
        const QString home = QDir::homePath();
        QTest::newRow("main window, nothing stored: the home folder")
            << FolderChooser::SaveFolder << ""
            << ""
            << "/data/report.doc" << home << "/data/";
        QTest::newRow("main window, preset name confirmed in the stored folder")
            << FolderChooser::SaveFolder << ""
            << "/stored/"
            << "/stored/See Title Bar - Do Not Empty Filename Field."
            << "/stored/"
            << "/stored/";
        QTest::newRow("typed text wins over the stored folder")
            << FolderChooser::SaveFolder << "/typed/"
            << "/stored/"
            << "/x/y.txt"
            << "/typed/"
            << "/x/";
        QTest::newRow("action dialog, a file in the root") << FolderChooser::RandomFileFolder << ""
                                                           << "/stored/"
                                                           << "/report.doc"
                                                           << "/stored/"
                                                           << "/";
        QTest::newRow("action dialog, a typed new name")
            << FolderChooser::RandomFileFolder << ""
            << ""
            << "/new/place/none-yet.txt" << home << "/new/place/";
        QTest::newRow("cancel changes nothing") << FolderChooser::SaveFolder << "/old2/"
                                                << "/stored/" << Cancel << "/old2/"
                                                << "";
        QTest::newRow("cancel in the action dialog changes nothing")
            << FolderChooser::RandomFileFolder << "/old2/"
            << "" << Cancel << "/old2/"
            << "";
    }
    void theBoxGetsTheFolderOfThePickedFile() {
        QFETCH(FolderChooser, chooser);
        QFETCH(QString, boxText);
        QFETCH(QString, storedStart);
        QFETCH(QString, answer);
        QFETCH(QString, startFolder);
        QFETCH(QString, folder);
        const ChooserTexts texts = TextsOf(chooser);
        const QStringList history{"/old1/", "/old2/"};
        WriteSetting(texts.startKey, storedStart);
        WriteSetting(texts.historyKey, EncodeHistory(history));
        QComboBox box;
        box.setEditable(true);
        // The box first gets the stored history, then boxText is typed over it.
        LoadHistoryList(&box, texts.historyKey);
        box.setEditText(boxText);

        QList<FileDialogRequest> requests;
        SetFileDialogHandler([&](const FileDialogRequest& request) -> std::optional<QString> {
            requests << request;
            if (answer == Cancel)
                return std::nullopt;
            return answer;
        });
        BrowseForFolder(chooser, &box);
        // An empty handler brings back the real dialog, which the last test needs.
        SetFileDialogHandler({});

        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].title, texts.title);
        QCOMPARE(requests[0].fileName, texts.fileName);
        QCOMPARE(requests[0].startFolder, startFolder);
        const QString stored = ReadSetting(texts.historyKey, QString());
        // Cancel leaves the box text, the start folder and the history as they were.
        if (answer == Cancel) {
            QCOMPARE(box.currentText(), boxText);
            QCOMPARE(ReadSetting(texts.startKey, QString()), storedStart);
            QCOMPARE(DecodeHistory(stored), history);
            return;
        }
        QCOMPARE(box.currentText(), folder);
        QCOMPARE(ReadSetting(texts.startKey, QString()), folder);
        // The new folder goes to the top of the history, ahead of the old entries.
        QCOMPARE(DecodeHistory(stored), QStringList{folder} + history);
    }

    // Qt's own dialog everywhere: a GTK desktop's dialog has no name field,
    // so an empty folder could not be confirmed with the preset name.
    void theRealDialogConfirmsAFolderWithoutFiles() {
        QTemporaryDir empty;
        // An empty folder as the start and no history, so the dialog opens where there is no file
        // to pick.
        WriteSetting("SaveFileFolder", empty.path() + '/');
        WriteSetting("SaveFolder", QString());
        QComboBox box;
        box.setEditable(true);
        bool ownDialog = false;
        QString presetName;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            // fileNameEdit is the name field of Qt's own dialog; the preset name in it lets accept
            // confirm a folder that holds no files.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                presetName = name->text();
            QMetaObject::invokeMethod(dialog, "accept");
        });
        BrowseForFolder(FolderChooser::SaveFolder, &box);
        QVERIFY(ownDialog);
        QCOMPARE(presetName, TextsOf(FolderChooser::SaveFolder).fileName);
        // Accepting returns the folder plus the preset name, and the box keeps only the folder
        // with its trailing slash.
        QCOMPARE(box.currentText(), empty.path() + '/');
    }
};

QTEST_MAIN(tst_FolderChooser)
#include "tst_folderchooser.moc"
