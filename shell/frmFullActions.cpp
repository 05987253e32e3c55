#include "frmFullActions.h"

#include "FolderChooser.h"
#include "frmEmailDetails.h"
#include "mailstore/MailStoreError.h"
#include "processing/OpenedAttachmentPath.h"
#include "processing/RunPreChecks.h"
#include "shell/ControlBuilder.h"
#include "shell/DesktopSeams.h"
#include "shell/HistoryList.h"
#include "shell/frmMain.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString HistoryKey = QStringLiteral("RandomFileFolderList");

// No button is the dialog's default: Enter in the folder box must not
// decide about the attachment.
QPushButton* MakeDialogButton(QWidget* holder, const char* name, const QString& caption,
                              const QColor& colour, int left, int top, int width, int height) {
    auto* button = MakeButton(holder, name, caption, left, top, width, height);
    button->setAutoDefault(false);
    SetBackground(button, colour);
    return button;
}

QLineEdit* MakeTextBox(QWidget* holder, const char* name, int top, bool enabled) {
    auto* box = Make<QLineEdit>(holder, name, 120, top, 9615, 315);
    box->setEnabled(enabled);
    return box;
}

} // namespace

frmFullActions::frmFullActions(frmMain& mainWindow, frmEmailDetails& processorWindow)
    : QDialog(&processorWindow, Qt::Dialog | Qt::FramelessWindowHint), m_mainWindow(mainWindow),
      m_processorWindow(processorWindow) {
    setObjectName(QStringLiteral("frmFullActions"));
    setFixedSize(TwipsSize(10050, 8955));
    BuildControls();
    Form_Load();
}

void frmFullActions::BuildControls() {
    const auto label = [this](int index, const char* name, const QString& caption, int left,
                              int top, int width) {
        lblGeneral[index] = MakeLabel(this, name, caption, left, top, width, 255);
        SetForeground(lblGeneral[index], Teal);
    };
    const QString cancelCaption = QStringLiteral("Cancel Attachment Processing");

    label(0, "lblGeneral(0)", QStringLiteral("eMail Folder Being Processed ..."), 120, 720, 4515);
    cmdCancel[0] =
        MakeDialogButton(this, "cmdCancel(0)", cancelCaption, LightYellow, 6990, 540, 2715, 330);
    txtFolderBeingProcessed = MakeTextBox(this, "txtFolderBeingProcessed", 960, false);
    label(5, "lblGeneral(5)",
          QStringLiteral("Default File Folder Within Which To Save Attachments ..."), 120, 1350,
          5625);
    txtSaveFolder = MakeTextBox(this, "txtSaveFolder", 1650, false);
    Line1[0] = MakeLine(this, "Line1(0)", 120, 9720, 2040);
    label(6, "lblGeneral(6)", QStringLiteral("Processing eMail Message From ..."), 120, 2370, 2745);
    txteMailSender = MakeTextBox(this, "txteMailSender", 2670, false);
    label(1, "lblGeneral(1)", QStringLiteral("Subject Of eMail Message Being Processed ..."), 120,
          3060, 4515);
    txteMailMessageSubject = MakeTextBox(this, "txteMailMessageSubject", 3360, false);
    label(2, "lblGeneral(2)", QStringLiteral("Body Of eMail Mesage Being Processed ..."), 120, 3750,
          5145);
    txtBodyOfMessage = Make<QPlainTextEdit>(this, "txtBodyOfMessage", 120, 4050, 9615, 1365);
    txtBodyOfMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The body is only read: Tab moves on instead of typing into it.
    txtBodyOfMessage->setTabChangesFocus(true);
    Line1[1] = MakeLine(this, "Line1(1)", 120, 9720, 5490);
    label(3, "lblGeneral(3)", QStringLiteral("Filename Of Attachment Being Processed ..."), 120,
          5790, 3195);
    lblAttachmentSize = MakeLabel(this, "lblAttachmentSize", QStringLiteral("Size Of Attachment:"),
                                  3390, 5790, 2085, 255);
    SetForeground(lblAttachmentSize, Teal);
    cmdOpenAttachment =
        MakeDialogButton(this, "cmdOpenAttachment", QStringLiteral("Open The Attachment"),
                         LightGrey, 7590, 5745, 2145, 315);
    txtAttachmentFilename = MakeTextBox(this, "txtAttachmentFilename", 6090, true);
    label(4, "lblGeneral(4)", QStringLiteral("File Folder Within Which To Save The Attachment ..."),
          120, 6510, 4515);
    Command1 = MakeDialogButton(this, "Command1", QStringLiteral("Browse For Desired Folder"),
                                LightGrey, 7590, 6495, 2145, 315);
    txtRandomFileFolder =
        MakeHistoryBox(this, "txtRandomFileFolder", HistoryKey, 120, 6840, 9615, 315);
    lblActionNow =
        MakeLabel(this, "lblActionNow", QStringLiteral("Please Choose Your Desired Action =>"),
                  2040, 7590, 1665, 495);
    lblActionNow->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblActionNow->setWordWrap(true);

    const struct {
        const char* name;
        const char* caption;
        int left, top, width;
    } actions[] = {
        {"cmdAttachmentAction(0)", "Save In Default File Folder (Top)", 3990, 7500, 2835},
        {"cmdAttachmentAction(1)", "Save In Selected Folder (Above)", 7020, 7500, 2715},
        {"cmdAttachmentAction(2)", "Delete", 3990, 7890, 2835},
        {"cmdAttachmentAction(3)", "Skip This Attachment", 7020, 7890, 2715},
    };
    for (int index = 0; index < int(cmdAttachmentAction.size()); ++index) {
        const auto& action = actions[index];
        cmdAttachmentAction[index] =
            MakeDialogButton(this, action.name, QString::fromLatin1(action.caption), LightGrey,
                             action.left, action.top, action.width, 330);
        connect(cmdAttachmentAction[index], &QPushButton::clicked, this,
                [this, index] { cmdAttachmentAction_Click(index); });
    }
    cmdCancel[1] =
        MakeDialogButton(this, "cmdCancel(1)", cancelCaption, LightYellow, 7020, 8370, 2715, 330);

    for (QPushButton* cancel : cmdCancel)
        connect(cancel, &QPushButton::clicked, this, &frmFullActions::cmdCancel_Click);
    connect(cmdOpenAttachment, &QPushButton::clicked, this,
            &frmFullActions::cmdOpenAttachment_Click);
    connect(Command1, &QPushButton::clicked, this, &frmFullActions::Command1_Click);
}

void frmFullActions::Form_Load() {
    setWindowIcon(m_mainWindow.windowIcon());
    setWindowTitle(QStringLiteral("Details For eMail Being Processed"));
    txtFolderBeingProcessed->setText(m_mainWindow.txtFolderToManage->currentText());
    txtSaveFolder->setText(m_mainWindow.txtSaveFolder->currentText());
    LoadHistoryList(txtRandomFileFolder, HistoryKey);
    move(m_processorWindow.pos());
    ActionCancelled = false;
    ChosenAction = -1;
    // A stray Space or Enter must do the least harm: skip, never cancel the
    // run.
    cmdAttachmentAction[3]->setFocus();
}

bool frmFullActions::event(QEvent* event) {
    // The focus is marked from the start, not only after a Tab: the user must
    // see which choice a key would make. Qt clears the mark as the window
    // is activated, so it is set again then.
    if (event->type() == QEvent::WindowActivate)
        setAttribute(Qt::WA_KeyboardFocusChange);
    return QDialog::event(event);
}

void frmFullActions::done(int result) {
    SaveHistoryList(txtRandomFileFolder, HistoryKey);
    QDialog::done(result);
}

void frmFullActions::keyPressEvent(QKeyEvent* event) {
    // The dialog has no cancel button for Esc to press; only the two cancel
    // buttons end the run.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void frmFullActions::cmdAttachmentAction_Click(int index) {
    if (index == 1 && txtRandomFileFolder->currentText().isEmpty()) {
        MsgBox(QStringLiteral(
            "You must supply the file folder within which you wish to save the email attachment."));
        txtRandomFileFolder->setFocus();
        return;
    }
    if (index == 1 && m_mainWindow.Folder.OutlookNamespace) {
        if (const QString refusal = SaveFolderInStoreRefusal(txtRandomFileFolder->currentText(),
                                                             *m_mainWindow.Folder.OutlookNamespace);
            !refusal.isEmpty()) {
            MsgBox(refusal);
            txtRandomFileFolder->setFocus();
            return;
        }
    }
    ChosenAction = qint16(index);
    m_processorWindow.txtRandomFileFolder->setText(txtRandomFileFolder->currentText());
    accept();
}

void frmFullActions::cmdCancel_Click() {
    ActionCancelled = true;
    reject();
}

void frmFullActions::cmdOpenAttachment_Click() {
    if (!CurrentAttachment)
        return;
    const QString path = UnusedOpenedAttachmentPath(CurrentAttachment->FileName());
    QDir().mkpath(OpenedAttachmentsFolder());
    try {
        CurrentAttachment->SaveAsFile(path);
    } catch (const MailStoreError& error) {
        MsgBox(QStringLiteral("The attachment could not be copied for opening.") + NewLine +
               NewLine + error.description());
        return;
    }
    // Whether a program opened it is the desktop's business; the user sees.
    ShellOpen(path);
}

void frmFullActions::Command1_Click() {
    BrowseForFolder(FolderChooser::RandomFileFolder, txtRandomFileFolder);
}
