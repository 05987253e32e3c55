#pragma once

#include <QDialog>
#include <array>
#include <map>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmMain;

// The processor window of the asking method: shows the run's folders and
// date range, waits for "Start Attachment Processing" and hosts the prompted
// run, which reports in its status lines and closes it at the end. Made
// afresh for every run and shown modally over the main window.
class frmEmailDetails : public QDialog {
    Q_OBJECT

public:
    explicit frmEmailDetails(frmMain& mainWindow);

    // Controls, named as the window's table names them.
    std::map<int, QLabel*> lblGeneral;
    QLineEdit* txtFolderBeingProcessed = nullptr;
    QLineEdit* txtSaveFolder = nullptr;
    std::array<QFrame*, 1> Line1{};
    QPushButton* cmdActivate = nullptr;
    QGroupBox* fmeStatus = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton* cmdCancel = nullptr;
    // Never shown: the folder the action dialog last handed over.
    QLineEdit* txtRandomFileFolder = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void cmdActivate_Click();
    void cmdCancel_Click();

private:
    void BuildControls();
    void Form_Load();
    void Form_Activate();

    frmMain& m_mainWindow;
    // ProcessingActive alone cannot tell: a cancel clears it while the run
    // still finishes its message.
    bool m_runUnderWay = false;
};
