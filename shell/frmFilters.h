#pragma once

#include "FilterTexts.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// The filter dialog: which attachments and messages the runs of the main
// window take. It only edits texts; the main window takes them over when the
// dialog is accepted, which OK allows only when every size and age parses.
class frmFilters : public QDialog {
    Q_OBJECT

public:
    // owner lends its icon and is the window the dialog is centred on.
    frmFilters(const FilterTexts& texts, QWidget* owner);

    // The fields' texts, trimmed.
    FilterTexts Texts() const;

    // Controls, top to bottom; lblField(i) names the field that is i-th.
    std::array<QLabel*, 7> lblField{};
    QLineEdit* txtLargerThan = nullptr;
    QLineEdit* txtTypes = nullptr;
    QLineEdit* txtKeepTypes = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSender = nullptr;
    QLineEdit* txtOlderThan = nullptr;
    QLineEdit* txtNewerThan = nullptr;
    QLabel* lblHint = nullptr;
    QPushButton* cmdClearAll = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private slots:
    void cmdOK_Click();
    void cmdClearAll_Click();

private:
    void BuildControls();
    std::array<QLineEdit*, 7> Fields() const;
    // The field's caption as its label shows it, without the mnemonic mark.
    QString Caption(const QLineEdit* field) const;
};
