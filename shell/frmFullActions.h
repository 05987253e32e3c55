#pragma once

#include "mailstore/Attachment.h"

#include <QDialog>
#include <array>
#include <map>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frmEmailDetails;
class frmMain;

// The action dialog: shows one attachment with its message and hands the
// user's decision back through ChosenAction and ActionCancelled. One dialog
// lives per attachment; it opens over the processor window.
class frmFullActions : public QDialog {
    Q_OBJECT

public:
    frmFullActions(frmMain& mainWindow, frmEmailDetails& processorWindow);

    // The index of the accepted action button, -1 while none was accepted.
    qint16 ChosenAction = -1;
    bool ActionCancelled = false;
    // The attachment that "Open The Attachment" copies out.
    std::shared_ptr<Attachment> CurrentAttachment;

    // Controls, named as the window's table names them.
    std::map<int, QLabel*> lblGeneral;
    std::array<QPushButton*, 2> cmdCancel{};
    QLineEdit* txtFolderBeingProcessed = nullptr;
    QLineEdit* txtSaveFolder = nullptr;
    std::array<QFrame*, 2> Line1{};
    QLineEdit* txteMailSender = nullptr;
    QLineEdit* txteMailMessageSubject = nullptr;
    QPlainTextEdit* txtBodyOfMessage = nullptr;
    QLabel* lblAttachmentSize = nullptr;
    QPushButton* cmdOpenAttachment = nullptr;
    QLineEdit* txtAttachmentFilename = nullptr;
    QPushButton* Command1 = nullptr;
    QComboBox* txtRandomFileFolder = nullptr;
    QLabel* lblActionNow = nullptr;
    std::array<QPushButton*, 4> cmdAttachmentAction{};

    // Every close, by a button or by the window system, stores the folder
    // history first.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void cmdAttachmentAction_Click(int index);
    void cmdCancel_Click();
    void cmdOpenAttachment_Click();
    void Command1_Click();

private:
    void BuildControls();
    void Form_Load();

    frmMain& m_mainWindow;
    frmEmailDetails& m_processorWindow;
};
