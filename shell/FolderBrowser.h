#pragma once

#include "shell/EstablishInbox.h"

#include <QObject>
#include <QString>
#include <memory>

class FolderCollection;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// Builds the folder path in the mail folder box by walking the folder tree
// one level at a time, in the form that EstablishInbox resolves.
class FolderBrowser : public QObject {
    Q_OBJECT

public:
    // The main window's controls that take part.
    struct Controls {
        QWidget* window = nullptr;
        QComboBox* txtFolderToManage = nullptr;
        QPushButton* cmdSelectFolder = nullptr;
        QPushButton* cmdBrowseManage = nullptr;
        QListWidget* FolderList = nullptr;
        QPushButton* cmdBrowseFolders = nullptr;
        QLabel* lblCount = nullptr;
    };

    // folder is the window's own: its namespace is replaced at every folder
    // resolution, so each Browse reads it anew.
    FolderBrowser(const Controls& controls, const FolderResolution& folder, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdBrowseManage_Click();
    void cmdBrowseFolders_Click();
    void cmdSelectFolder_Click();
    void FolderList_KeyPress(int key);
    void txtFolderToManage_KeyPress();
    void txtFolderToManage_Click();

    void StepDown();
    void ListLevel();
    void EndBrowsing();
    void Repaint();
    // Store failures end in a message and an idle browser, never in the
    // event loop.
    template <typename Handler> void Guarded(Handler handler);

    Controls m_controls;
    const FolderResolution& m_folder;
    std::shared_ptr<FolderCollection> ListedFolders;
    QString FolderPathSeparator;
};
