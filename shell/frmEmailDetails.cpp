#include "frmEmailDetails.h"

#include "frmFullActions.h"
#include "processing/FolderLock.h"
#include "processing/PromptForEachAttachment.h"
#include "shell/ControlBuilder.h"
#include "shell/DesktopSeams.h"
#include "shell/PaintGate.h"
#include "shell/Settings.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

namespace {

// The prompted run sees the processor window, the main window and the action
// dialog through the calls it needs, each read afresh.
class EmailDetailsRun : public PromptedRunWindow {
public:
    EmailDetailsRun(frmEmailDetails& window, frmMain& mainWindow)
        : m_window(window), m_mainWindow(mainWindow) {}

    void ShowStatus(const QString& text) override {
        m_window.lblStatus->setText(text);
        m_gate.Pace();
    }
    void ShowCount(const QString& text) override { m_window.lblCount->setText(text); }
    void Repaint() override { m_gate.Pace(); }
    void LetEventsRun() override { m_gate.Pace(); }
    void CloseWindow() override { m_window.done(QDialog::Accepted); }

    ActionChoice AskForAction(const AttachmentOffer& offer) override {
        frmFullActions dialog(m_mainWindow, m_window);
        dialog.txteMailMessageSubject->setText(offer.subject);
        dialog.txteMailSender->setText(offer.senderLine);
        dialog.txtBodyOfMessage->setPlainText(offer.body);
        dialog.CurrentAttachment = offer.attachment;
        dialog.txtAttachmentFilename->setText(offer.fileName);
        dialog.lblAttachmentSize->setText(offer.sizeText);
        dialog.exec();
        return {dialog.ActionCancelled, dialog.ChosenAction};
    }

    bool ProcessingActive() const override { return m_mainWindow.ProcessingActive; }
    // The default save folder is this window's own box.
    RunOptions Options() const override {
        RunOptions options = m_mainWindow.Options();
        options.saveFolder = m_window.txtSaveFolder->text();
        return options;
    }
    QString RandomFileFolderText() const override { return m_window.txtRandomFileFolder->text(); }
    void SetRandomFileFolderText(const QString& folder) override {
        m_window.txtRandomFileFolder->setText(folder);
    }
    void Tell(const QString& text) override { MsgBox(text); }

private:
    frmEmailDetails& m_window;
    frmMain& m_mainWindow;
    PaintGate m_gate;
};

QLabel* MakeStatusLine(QWidget* holder, const char* name, int top, int width) {
    auto* line = Make<QLabel>(holder, name, 150, top, width, 315);
    line->setFrameShape(QFrame::Box);
    SetBackground(line, LightYellow);
    return line;
}

} // namespace

frmEmailDetails::frmEmailDetails(frmMain& mainWindow)
    : QDialog(&mainWindow, Qt::Dialog | Qt::FramelessWindowHint), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("frmEmailDetails"));
    setFixedSize(TwipsSize(10050, 8955));
    BuildControls();
    Form_Load();
}

void frmEmailDetails::BuildControls() {
    lblGeneral[0] =
        MakeLabel(this, "lblGeneral(0)", QStringLiteral("eMail Folder Being Processed ..."), 120,
                  720, 2865, 255);
    lblGeneral[7] = MakeLabel(this, "lblGeneral(7)", QString(), 3510, 720, 6225, 255);
    lblGeneral[7]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtFolderBeingProcessed = Make<QLineEdit>(this, "txtFolderBeingProcessed", 120, 960, 9615, 315);
    txtFolderBeingProcessed->setEnabled(false);
    lblGeneral[5] =
        MakeLabel(this, "lblGeneral(5)",
                  QStringLiteral("Default File Folder Within Which To Save Attachments ..."), 120,
                  1350, 5625, 255);
    txtSaveFolder = Make<QLineEdit>(this, "txtSaveFolder", 90, 1650, 9615, 315);
    txtSaveFolder->setEnabled(false);
    for (const auto& [index, label] : lblGeneral)
        SetForeground(label, Teal);
    Line1[0] = MakeLine(this, "Line1(0)", 120, 9720, 2070);

    cmdActivate = MakeButton(this, "cmdActivate", QStringLiteral("Start Attachment Processing"),
                             3750, 4420, 2595, 330);
    // It holds the focus when the window opens: Enter starts the run, as
    // Space does.
    cmdActivate->setAutoDefault(true);
    SetBackground(cmdActivate, LightGrey);

    fmeStatus =
        MakeFrame(this, "fmeStatus", QStringLiteral("Status of Email Attachment Processing ..."),
                  Olive, 210, 6840, 9585, 1245);
    lblStatus = MakeStatusLine(fmeStatus, "lblStatus", 300, 9255);
    lblCount = MakeStatusLine(fmeStatus, "lblCount", 720, 6555);
    cmdCancel = MakeButton(fmeStatus, "cmdCancel", QStringLiteral("Cancel Attachment Processing"),
                           6960, 720, 2445, 315);
    cmdCancel->setAutoDefault(false);
    SetBackground(cmdCancel, LightYellow);

    txtRandomFileFolder = new QLineEdit(this);
    txtRandomFileFolder->setObjectName(QStringLiteral("txtRandomFileFolder"));
    txtRandomFileFolder->setEnabled(false);
    txtRandomFileFolder->hide();

    connect(cmdActivate, &QPushButton::clicked, this, &frmEmailDetails::cmdActivate_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEmailDetails::cmdCancel_Click);
}

void frmEmailDetails::Form_Load() {
    setWindowTitle(QStringLiteral("Details For eMail Being Processed"));
    setWindowIcon(m_mainWindow.windowIcon());
    txtFolderBeingProcessed->setText(m_mainWindow.txtFolderToManage->currentText());
    txtSaveFolder->setText(m_mainWindow.txtSaveFolder->currentText());
    move(m_mainWindow.pos() + QPoint(Twips(80), Twips(60)));
    lblGeneral[7]->setText(QStringLiteral("Received between the dates of ") +
                           m_mainWindow.StartDateText + QStringLiteral(" and ") +
                           m_mainWindow.ThruDateText);
    lblGeneral[7]->setVisible(m_mainWindow.chkDateRange->isChecked());
}

bool frmEmailDetails::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QDialog::event(event);
}

void frmEmailDetails::Form_Activate() {
    cmdCancel->setEnabled(true);
    // The window becomes active again whenever the action dialog or a
    // message closes; a second run must not start inside the first.
    if (m_runUnderWay)
        return;
    cmdActivate->setEnabled(true);
    cmdActivate->setFocus();
}

void frmEmailDetails::closeEvent(QCloseEvent* event) {
    // Only the run closes the window while it goes on, at the end of a
    // message; closed before, the window is left as Cancel leaves it.
    if (m_runUnderWay)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void frmEmailDetails::keyPressEvent(QKeyEvent* event) {
    // Esc is no way out: the window has its own cancel button.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void frmEmailDetails::cmdActivate_Click() {
    if (m_runUnderWay)
        return;
    const RunOptions options = m_mainWindow.Options();
    const std::vector<FolderToWalk> folders =
        FoldersToWalk(m_mainWindow.Folder.TargetFolder, options.folder, options.withSubfolders);
    // A folder alone is held from here, so that a busy one leaves this
    // window open; the run holds each folder of a tree itself.
    std::optional<FolderLock> lock;
    if (folders.size() == 1) {
        lock.emplace(*folders.front().folder, folders.front().path);
        if (!lock->TryLock()) {
            MsgBox(FolderBusyText(folders.front().path));
            return;
        }
    }
    cmdActivate->setEnabled(false);
    m_runUnderWay = true;
    m_mainWindow.ProcessingActive = true;
    EmailDetailsRun run(*this, m_mainWindow);
    PromptForEachAttachment(run, folders);
    m_mainWindow.ProcessingActive = false;
    m_runUnderWay = false;
}

void frmEmailDetails::cmdCancel_Click() {
    if (m_runUnderWay)
        m_mainWindow.ProcessingActive = false;
    else
        done(QDialog::Rejected);
    QApplication::processEvents();
}
