#pragma once

#include "InstanceLock.h"
#include "processing/FolderTree.h"
#include "processing/RunOptions.h"
#include "shell/EstablishInbox.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <vector>

class MailFolder;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class TrayIcon;

// The main window is the program: every other window opens from it, it holds
// the values a run shares, and closing it ends the program.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    // The opener reaches the mail stores; start-up and every folder
    // resolution call it.
    explicit frmMain(NamespaceOpener opener, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up sequence, before the window is shown. False when the
    // program must end: another copy runs, or no mail store can be opened.
    bool Form_Load();

    // Values shared by the runs: the run's folder path and what it resolved
    // to (FolderPathToOpen, FolderNotFound, OutlookNamespace, TargetFolder).
    FolderResolution Folder;
    qint16 ProcessingMode = 0;
    bool ProcessingActive = false;
    QString StartDateText;
    QString ThruDateText;
    // Which attachments a run takes, as the filter dialog left them.
    AttachmentFilters Filters;
    // The run's options as the controls and settings show them now.
    RunOptions Options() const;

    // Controls, named as the window's table names them.
    QFrame* ToolBar = nullptr;
    std::array<QToolButton*, 2> Image1{};
    QLabel* lblDesc = nullptr;
    QGroupBox* fmeAutoReply = nullptr;
    QGroupBox* Frame2 = nullptr;
    QComboBox* txtFolderToManage = nullptr;
    QPushButton* cmdSelectFolder = nullptr;
    QPushButton* cmdBrowseManage = nullptr;
    QCheckBox* chkSubfolders = nullptr;
    QListWidget* FolderList = nullptr;
    QLabel* lblInstructions = nullptr;
    QGroupBox* fmeActions = nullptr;
    std::array<QRadioButton*, 3> optActions{};
    QPushButton* cmdBrowseSaveFolder = nullptr;
    QComboBox* txtSaveFolder = nullptr;
    QGroupBox* Frame1 = nullptr;
    QCheckBox* chkDateRange = nullptr;
    QLabel* Label4 = nullptr;
    QDateEdit* StartDate = nullptr;
    QLabel* Label6 = nullptr;
    QDateEdit* ThruDate = nullptr;
    QGroupBox* Frame3 = nullptr;
    QCheckBox* chkLogSaves = nullptr;
    QPushButton* cmdActivate = nullptr;
    QGroupBox* fmeStatus = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton* cmdCancel = nullptr;
    // The window has lblGeneral(1) and lblGeneral(3) only.
    std::map<int, QLabel*> lblGeneral;
    QLineEdit* txteMailMessageSubject = nullptr;
    QLineEdit* txtAttachmentFilename = nullptr;
    // The filters that are on, under the status frame, so that no run
    // starts with a filter the user has forgotten.
    QLabel* lblFilters = nullptr;
    QLabel* imgTrayIcon = nullptr;
    QPushButton* cmdBrowseFolders = nullptr;
    TrayIcon* TrayX1 = nullptr;

    QMenu* Actions = nullptr;
    QAction* mActionsTray = nullptr;
    QAction* HoldLog = nullptr;
    QAction* mFileLogLocation = nullptr;
    QAction* mActionsFilters = nullptr;
    QAction* mActionsNote = nullptr;
    QAction* Hold100 = nullptr;
    QAction* mActionsExit = nullptr;
    QMenu* mHelp = nullptr;
    QAction* mHelpContents = nullptr;
    QAction* mHelpAbout = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void chkLogSaves_Click();
    void mActionsExit_Click();

    // frmMainRun.cpp: run options, the dispatcher and the batch run.
    void cmdActivate_Click();
    void cmdCancel_Click();
    void StartDate_Change();
    void ThruDate_Change();
    void mFileLogLocation_Click();

    // frmMainPeriphery.cpp: tray, toolbar, help and about box.
    void mActionsTray_Click();
    void TrayX1_Click();
    void Image1_Click(int index);
    void mHelpContents_Click();
    void mHelpAbout_Click();

    // frmMainFilters.cpp: the filter dialog and the line that shows the filters.
    void mActionsFilters_Click();

private:
    // frmMainControls.cpp: the controls, places, colours and menus.
    void BuildControls();
    void BuildMenus();

    // Each connects the handlers of its own file.
    void ConnectRun();
    void ConnectPeriphery();
    void ConnectFilters();

    // frmMainRun.cpp
    // Why a run of the method cannot go on as things stand; empty when it can.
    QString Refusal(RunMethod method) const;
    void RefuseRun(const QString& message);
    // Puts the mail folder path at the top of its history; returns the path.
    QString RecordFolderInHistory();
    void BatchRun(const QString& folderPath);
    // The folders a run started now walks: the chosen one, and every one
    // below it when subfolders are included.
    std::vector<FolderToWalk> FoldersOfTheRun() const;
    // The folder a question names, with its subfolders when they go too.
    QString FolderNamedInQuestion() const;
    void ShowPromptedRun();

    void RestoreWindowPlace();
    void RestoreDateRange();
    // frmMainFilters.cpp
    void RestoreFilters();
    void ShowFilters();
    bool ConnectToMailStore();
    // goesOn: the other stores opened, and the program starts with them.
    void ReportUnopenedStores(const QStringList& reasons, bool goesOn);
    void Form_Unload();

    NamespaceOpener m_openNamespace;
    InstanceLock m_instanceLock;
    // Only a window whose start-up went through stores its settings.
    bool m_loaded = false;
};
