#include "ControlBuilder.h"

#include "HistoryList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>

namespace {

// The captions were fitted to these faces; where one is missing, a face of
// the same width keeps them whole.
QStringList WithStandIns(const QString& family) {
    static const QHash<QString, QStringList> standIns = {
        {QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed")}},
        {QStringLiteral("Times New Roman"),
         {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif Condensed")}},
        {QStringLiteral("Palatino Linotype"),
         {QStringLiteral("TeX Gyre Pagella"), QStringLiteral("P052"),
          QStringLiteral("DejaVu Serif Condensed")}},
    };
    return QStringList{family} + standIns.value(family);
}

} // namespace

QGroupBox* MakeFrame(QWidget* holder, const char* name, const QString& caption,
                     const QColor& colour, int left, int top, int width, int height) {
    auto* frame = Make<QGroupBox>(holder, name, left, top, width, height);
    frame->setTitle(caption);
    // A style sheet colours and bolds the caption alone; a palette or font
    // set on the frame would pass on to every control inside it.
    frame->setStyleSheet(QStringLiteral("QGroupBox#%1 { color: %2; font-weight: bold; }")
                             .arg(frame->objectName(), colour.name()));
    return frame;
}

QLabel* MakeLabel(QWidget* holder, const char* name, const QString& caption, int left, int top,
                  int width, int height) {
    auto* label = Make<QLabel>(holder, name, left, top, width, height);
    label->setText(caption);
    return label;
}

QPushButton* MakeButton(QWidget* holder, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
    auto* button = Make<QPushButton>(holder, name, left, top, width, height);
    button->setText(caption);
    return button;
}

QComboBox* MakeHistoryBox(QWidget* holder, const char* name, const QString& key, int left, int top,
                          int width, int height) {
    auto* box = Make<QComboBox>(holder, name, left, top, width, height);
    box->setEditable(true);
    // What is typed is exactly what a run uses: an inline completion would
    // quietly turn "Store/Inbox" into "Store/Inbox/Projects".
    box->setCompleter(nullptr);
    // The history list decides what enters the drop-down, not the Enter key.
    box->setInsertPolicy(QComboBox::NoInsert);
    InstallHistoryDeletion(box, key);
    return box;
}

QFrame* MakeLine(QWidget* holder, const char* name, int left, int right, int top) {
    constexpr int thickness = 3;
    auto* line = new QFrame(holder);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(thickness);
    line->setGeometry(Twips(left), Twips(top) - thickness / 2, Twips(right) - Twips(left),
                      thickness);
    return line;
}

void SetForeground(QWidget* control, const QColor& colour) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, colour);
    control->setPalette(palette);
}

void SetBackground(QWidget* control, const QColor& colour) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Window, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

QFont NamedFont(const QString& family, qreal points, bool bold) {
    QFont font;
    font.setFamilies(WithStandIns(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
