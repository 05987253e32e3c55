#include "ControlBuilder.h"

#include "HistoryList.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>

namespace {

// The captions were fitted to these faces; where one is missing, a face of
// the same width keeps them whole.
QStringList WithStandIns(const QString& family) {
    // A family not in the table comes back alone. For example, "Tahoma" becomes "Tahoma" then
    // "DejaVu Sans Condensed", tried in that order.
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
    // Make sets the object name first, and the style sheet selects by it. Nested group boxes with
    // other names therefore keep their own look.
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
    // Enter presses a focused button as Space does, in a main window too.
    button->setAutoDefault(true);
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
    // The rule is centred on top: the integer thickness / 2 is 1, so it covers one pixel above to
    // one pixel below. The width comes from the difference of the two converted ends, so the rule
    // ends where controls placed at the same twips do.
    line->setGeometry(Twips(left), Twips(top) - thickness / 2, Twips(right) - Twips(left),
                      thickness);
    return line;
}

void SetForeground(QWidget* control, const QColor& colour) {
    // The palette is copied, changed and set back, so only WindowText changes and the control's
    // other roles stay as they were.
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, colour);
    control->setPalette(palette);
}

void SetBackground(QWidget* control, const QColor& colour) {
    // Both Button and Window are set, so buttons and plain widgets alike take the colour.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Window, colour);
    // Only the Active and Inactive texts are forced black, and the Disabled group is left as it
    // was, so disabled text stays dimmed.
    palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    control->setPalette(palette);
    // Without this, a plain widget would not paint its Window colour behind its children.
    control->setAutoFillBackground(true);
}

void UseClassicFace() {
    const QColor face(240, 240, 240);
    const QColor dimmed(120, 120, 120);
    QPalette palette;
    // The palette starts from the defaults, and each role is set for every colour group.
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::WindowText, Qt::black},
        {QPalette::Button, face},
        {QPalette::Light, Qt::white},
        {QPalette::Midlight, QColor(227, 227, 227)},
        {QPalette::Dark, QColor(160, 160, 160)},
        {QPalette::Mid, QColor(200, 200, 200)},
        {QPalette::Text, Qt::black},
        {QPalette::BrightText, Qt::white},
        {QPalette::ButtonText, Qt::black},
        {QPalette::Base, Qt::white},
        {QPalette::Window, face},
        {QPalette::Shadow, QColor(105, 105, 105)},
        {QPalette::Highlight, QColor(0, 120, 215)},
        {QPalette::HighlightedText, Qt::white},
        {QPalette::Link, QColor(0, 0, 255)},
        {QPalette::LinkVisited, QColor(128, 0, 128)},
        {QPalette::AlternateBase, QColor(245, 245, 245)},
        {QPalette::ToolTipBase, QColor(255, 255, 220)},
        {QPalette::ToolTipText, Qt::black},
        {QPalette::PlaceholderText, dimmed},
    };
    for (const auto& [role, colour] : roles)
        palette.setColor(role, colour);
    // These Disabled overrides must come after the loop above, which sets all groups and would
    // otherwise overwrite them.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmed);
    // A disabled edit field shows the window face instead of white.
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    // This replaces the application palette, which is what widgets without a palette of their own
    // use.
    QApplication::setPalette(palette);
}

QFont NamedFont(const QString& family, qreal points, bool bold) {
    QFont font;
    // Qt tries the families in list order and uses the first one installed.
    font.setFamilies(WithStandIns(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
