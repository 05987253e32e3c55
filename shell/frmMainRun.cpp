#include "frmMain.h"

#include "DesktopSeams.h"
#include "HistoryList.h"
#include "PaintGate.h"
#include "Settings.h"
#include "mailstore/FolderPath.h"
#include "processing/BatchRunWindow.h"
#include "processing/FolderLock.h"
#include "processing/FolderTree.h"
#include "processing/ProcessAllAttachments.h"
#include "processing/ProgramTexts.h"
#include "processing/RunPreChecks.h"
#include "shell/FolderChooser.h"
#include "shell/frmEmailDetails.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

namespace {

// The batch run sees the main window through the calls it needs, each read
// afresh, so that what the user changes while the run lets events run counts.
class MainWindowRun : public BatchRunWindow {
public:
    explicit MainWindowRun(frmMain& window)
        : m_window(window), m_count(window.lblCount->text()),
          m_subject(window.txteMailMessageSubject->text()),
          m_fileName(window.txtAttachmentFilename->text()) {}
    // The window keeps the run's last texts.
    ~MainWindowRun() override { ShowTexts(); }

    // The status texts go into the window with the next frame of the paint
    // gate, which comes at once when the last is a frame ago, and which the
    // run also asks for while it writes a big attachment: the user sees what
    // is under work within a frame, and a folder of small messages is not
    // laid out and painted once per message.
    void ShowCount(const QString& text) override { m_count = text; }
    void ShowSubject(const QString& subject) override {
        m_subject = subject;
        Pace();
    }
    void ShowAttachmentName(const QString& fileName) override {
        m_fileName = fileName;
        Pace();
    }
    void Repaint() override { Pace(); }
    void LetEventsRun() override { Pace(); }

    bool ProcessingActive() const override { return m_window.ProcessingActive; }
    RunOptions Options() const override { return m_window.Options(); }
    void Tell(const QString& text) override {
        ShowTexts();
        MsgBox(text);
    }
    void MessageDone(const RunCounts& counts) override { m_counts = counts; }
    const RunCounts& Counts() const { return m_counts; }

private:
    void Pace() {
        if (!m_gate.FrameDue())
            return;
        ShowTexts();
        m_gate.Pace();
    }

    void ShowTexts() {
        if (m_window.lblCount->text() != m_count)
            m_window.lblCount->setText(m_count);
        if (m_window.txteMailMessageSubject->text() != m_subject)
            m_window.txteMailMessageSubject->setText(m_subject);
        if (m_window.txtAttachmentFilename->text() != m_fileName)
            m_window.txtAttachmentFilename->setText(m_fileName);
    }

    frmMain& m_window;
    PaintGate m_gate;
    QString m_count;
    RunCounts m_counts;
    QString m_subject;
    QString m_fileName;
};

QString PickerText(const QDate& date) {
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

} // namespace

void frmMain::ConnectRun() {
    connect(cmdActivate, &QPushButton::clicked, this, &frmMain::cmdActivate_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMain::cmdCancel_Click);
    connect(StartDate, &QDateEdit::dateChanged, this, &frmMain::StartDate_Change);
    connect(ThruDate, &QDateEdit::dateChanged, this, &frmMain::ThruDate_Change);
    connect(mFileLogLocation, &QAction::triggered, this, &frmMain::mFileLogLocation_Click);
    // Kept at once: a choice about what runs leave in the mail is not lost
    // with a session that ends without the window's own exit.
    connect(mActionsNote, &QAction::toggled, this, [](bool on) {
        WriteSetting(QStringLiteral("LeaveNote"), on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(cmdBrowseSaveFolder, &QPushButton::clicked, this,
            [this] { BrowseForFolder(FolderChooser::SaveFolder, txtSaveFolder); });
}

void frmMain::cmdActivate_Click() {
    // A click while a batch run lets events run would start a second run on
    // the same messages inside the first; the one under way is left to end.
    if (ProcessingActive)
        return;
    if (txtFolderToManage->currentText().isEmpty())
        return RefuseRun(QStringLiteral("You must specify the email folder to be managed."));

    Folder.FolderPathToOpen = WithoutClosingSeparator(txtFolderToManage->currentText());
    EstablishInbox(Folder, m_openNamespace, chkSubfolders->isChecked());
    if (Folder.FolderNotFound) {
        txtFolderToManage->setFocus();
        return;
    }

    if (optActions[0]->isChecked()) {
        if (const QString refusal = Refusal(RunMethod::DeleteAll); !refusal.isEmpty())
            return RefuseRun(refusal);
        const QString tree = FolderNamedInQuestion();
        if (MsgBox(tree.isEmpty()
                       ? QStringLiteral("Are you sure you want to delete all attachments?")
                       : QStringLiteral("Are you sure you want to delete all attachments of ") +
                             tree + QStringLiteral("?"),
                   MsgIcon::None, MsgButtons::YesNo) != MsgAnswer::Yes)
            return;
        ProcessingMode = 0;
        fmeStatus->setEnabled(true);
        FolderList->hide();
        BatchRun(RecordFolderInHistory());
    }

    if (optActions[1]->isChecked()) {
        if (txtSaveFolder->currentText().isEmpty())
            return RefuseRun(QStringLiteral(
                "You must specify the file folder within which you wish to save the attachments."));
        if (const QString refusal = Refusal(RunMethod::SaveAll); !refusal.isEmpty())
            return RefuseRun(refusal);
        const QString tree = FolderNamedInQuestion();
        if (MsgBox(QStringLiteral("Are you sure you want to save all attachments") +
                       (tree.isEmpty() ? QString() : QStringLiteral(" of ") + tree) +
                       QStringLiteral(" in the file folder ... ") + txtSaveFolder->currentText() +
                       QStringLiteral(" ?"),
                   MsgIcon::None, MsgButtons::YesNo) != MsgAnswer::Yes)
            return;
        fmeStatus->setEnabled(true);
        ProcessingMode = 1;
        FolderList->hide();
        BatchRun(RecordFolderInHistory());
    }

    if (optActions[2]->isChecked()) {
        if (txtSaveFolder->currentText().isEmpty())
            return RefuseRun(QStringLiteral("You must specify the 'Default' file folder within "
                                            "which you wish to save the attachments."));
        if (const QString refusal = Refusal(RunMethod::AskEach); !refusal.isEmpty())
            return RefuseRun(refusal);
        ProcessingMode = 2;
        FolderList->hide();
        txtFolderToManage->setEditText(RecordFolderInHistory());
        repaint();
        ShowPromptedRun();
    }
}

RunOptions frmMain::Options() const {
    RunOptions options;
    options.method = static_cast<RunMethod>(ProcessingMode);
    options.folder = WithoutClosingSeparator(txtFolderToManage->currentText());
    options.withSubfolders = chkSubfolders->isChecked();
    options.leaveNote = mActionsNote->isChecked();
    options.dateRangeOn = chkDateRange->isChecked();
    options.start = StartDate->date();
    options.thru = ThruDate->date();
    options.filters = Filters;
    options.saveFolder = txtSaveFolder->currentText();
    options.logSaves = chkLogSaves->isChecked();
    // The log file is kept among the settings: read only when it is used.
    if (options.logSaves)
        options.logFile = ReadSetting(QStringLiteral("LogFile"), QString());
    return options;
}

QString frmMain::Refusal(RunMethod method) const {
    return RunRefusal(method, Folder.FolderPathToOpen, *Folder.TargetFolder,
                      txtSaveFolder->currentText(), *Folder.OutlookNamespace);
}

void frmMain::RefuseRun(const QString& message) {
    MsgBox(message);
    txtFolderToManage->setFocus();
}

QString frmMain::RecordFolderInHistory() {
    const QString path = txtFolderToManage->currentText();
    SaveHistoryList(txtFolderToManage, QStringLiteral("FolderToManage"));
    return path;
}

std::vector<FolderToWalk> frmMain::FoldersOfTheRun() const {
    return FoldersToWalk(Folder.TargetFolder, Folder.FolderPathToOpen, chkSubfolders->isChecked());
}

QString frmMain::FolderNamedInQuestion() const {
    if (!chkSubfolders->isChecked())
        return {};
    const std::vector<FolderToWalk> folders = FoldersOfTheRun();
    const qsizetype below =
        static_cast<qsizetype>(folders.size()) - (Folder.TargetFolder->HoldsMessages() ? 1 : 0);
    return Folder.FolderPathToOpen +
           QStringLiteral(" and its %1 subfolder%2").arg(below).arg(below == 1 ? "" : "s");
}

void frmMain::BatchRun(const QString& folderPath) {
    txtFolderToManage->setEditText(folderPath);
    const std::vector<FolderToWalk> folders = FoldersOfTheRun();
    ProcessingActive = true;
    // The run keeps the filters it started with; the line under the status
    // frame must keep saying which.
    mActionsFilters->setEnabled(false);
    const auto filtersAgain = qScopeGuard([this] { mActionsFilters->setEnabled(true); });
    // What was left alone on purpose is told with the end, not as a failure.
    QStringList end{QStringLiteral("All eMails have been checked!")};
    RunCounts total;
    bool ran = false;
    for (const FolderToWalk& walked : folders) {
        // Each folder is held while it is walked; one busy with another run
        // is told and passed by.
        FolderLock lock(*walked.folder, walked.path);
        if (!lock.TryLock()) {
            MsgBox(FolderBusyText(walked.path));
            continue;
        }
        MainWindowRun run(*this);
        ProcessAllAttachments(run, walked.folder, walked.path);
        total.Add(run.Counts());
        ran = true;
        if (!ProcessingActive)
            break;
    }
    if (!ran) {
        ProcessingActive = false;
        fmeStatus->setEnabled(false);
        return;
    }
    end << total.LeftAloneLines();
    txteMailMessageSubject->clear();
    txtAttachmentFilename->clear();
    if (ProcessingActive)
        MsgBox(end.join(NewLine + NewLine));
    ProcessingActive = false;
    fmeStatus->setEnabled(false);
    repaint();
}

void frmMain::cmdCancel_Click() {
    ProcessingActive = false;
    QApplication::processEvents();
}

void frmMain::StartDate_Change() {
    StartDateText = PickerText(StartDate->date());
}

void frmMain::ThruDate_Change() {
    ThruDateText = PickerText(ThruDate->date());
}

void frmMain::mFileLogLocation_Click() {
    QString startFolder = ReadSetting(QStringLiteral("LogFileFolder"), QString());
    if (startFolder.isEmpty())
        startFolder = QDir::homePath();
    const std::optional<QString> path =
        ShowFileDialog({QStringLiteral("Please Select An Existing File Or Enter A FileName."),
                        startFolder, QStringLiteral("Log File (*.TXT)"), QString()});
    if (!path || path->isEmpty())
        return;
    WriteSetting(QStringLiteral("LogFileFolder"), path->left(path->lastIndexOf('/') + 1));
    WriteSetting(QStringLiteral("LogFile"), *path);
}

void frmMain::ShowPromptedRun() {
    frmEmailDetails details(*this);
    details.exec();
}
