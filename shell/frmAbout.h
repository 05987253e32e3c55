#pragma once

#include <QDialog>
#include <array>
#include <map>

class QLabel;
class QPushButton;

// The about box: the program's name and icon, and the two ways to reach its
// publisher. It is built afresh each time it opens.
class frmAbout : public QDialog {
    Q_OBJECT

public:
    // owner lends its icon and is the window the box is centred on.
    explicit frmAbout(QWidget* owner);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    // The box has Label2(1) only.
    std::map<int, QLabel*> Label2;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    std::array<QLabel*, 2> lblPublisher{};
    QPushButton* cmdVisitWeb = nullptr;
    std::array<QLabel*, 2> Label3{};
    QPushButton* cmdEmail = nullptr;
    QLabel* Label5 = nullptr;

private slots:
    void cmdVisitWeb_Click();
    void cmdEmail_Click();

private:
    void BuildControls();
    void Form_Load(QWidget* owner);
};
