/*
 * Sets a dark application palette, lets the program take its own face, then builds each of its
 * windows and checks every control that shows text. TextOn pairs a control's text colour with the
 * face that text is drawn on, and CheckWindow requires a contrast ratio of at least 3.0 for each
 * pair. Disabled controls are judged by their disabled colours.
 */
#include "shell/ControlBuilder.h"
#include "shell/frmAbout.h"
#include "shell/frmEmailDetails.h"
#include "shell/frmFilters.h"
#include "shell/frmFullActions.h"
#include "shell/frmMain.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// WCAG relative luminance and contrast ratio.
double Luminance(const QColor& colour) {
    // Values at or below 0.03928 scale linearly, and larger ones by the 2.4 power. Black gives
    // luminance 0 and white gives 1.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    // The ratio runs from 1 to 21: white on black gives 1.05 / 0.05 = 21. The 0.05 keeps the
    // divisor above zero.
    return (lighter + 0.05) / (darker + 0.05);
}

QPalette::ColorGroup GroupOf(const QWidget* control) {
    return control->isEnabled() ? QPalette::Active : QPalette::Disabled;
}

// What a text stands on: the nearest control that paints its own face.
QColor FaceBehind(const QWidget* control) {
    // Climbs until a control fills its own background or is a window. The face comes from that
    // control's palette, in the group of the control whose text is checked.
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(GroupOf(control), w->backgroundRole());
    }
    return QColor();
}

// The text colour and the face of every control that shows a text.
struct Pair {
    QColor text;
    QColor face;
};

std::optional<Pair> TextOn(QWidget* control) {
    // Polishing first applies the style's palette before it is read.
    control->ensurePolished();
    const QPalette& palette = control->palette();
    const QPalette::ColorGroup group = GroupOf(control);
    if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().isEmpty())
        return Pair{palette.color(group, QPalette::WindowText), FaceBehind(control)};
    // A group box's title is drawn on its parent's face, not its own.
    if (auto* frame = qobject_cast<QGroupBox*>(control); frame && !frame->title().isEmpty())
        return Pair{palette.color(group, QPalette::WindowText),
                    FaceBehind(control->parentWidget())};
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty())
        return Pair{palette.color(group, control->foregroundRole()),
                    control->autoFillBackground() ? palette.color(group, control->backgroundRole())
                                                  : FaceBehind(control->parentWidget())};
    // Editable fields draw Text on Base, both from their own palette.
    if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
        qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QPlainTextEdit*>(control))
        return Pair{palette.color(group, QPalette::Text), palette.color(group, QPalette::Base)};
    return std::nullopt;
}

} // namespace

// Under a dark desktop palette, once the program has taken its own face,
// every text of every window stays readable:
// no fixed face keeps the desktop's light text, no fixed text colour lands on
// the desktop's dark face.
class tst_Colours : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    static void CheckWindow(QWidget& window) {
        for (QWidget* control : window.findChildren<QWidget*>()) {
            const std::optional<Pair> pair = TextOn(control);
            if (!pair)
                continue;
            const double contrast = Contrast(pair->text, pair->face);
            // A failure names the control, its window, both colours and the ratio to two places.
            QVERIFY2(contrast >= 3.0,
                     qPrintable(QStringLiteral("%1 in %2: %3 on %4, contrast %5")
                                    .arg(control->objectName(), window.objectName(),
                                         pair->text.name(), pair->face.name())
                                    .arg(contrast, 0, 'f', 2)));
        }
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // Light text on a dark face and base, as a dark desktop would set them.
        QPalette dark(QColor(230, 230, 230), QColor(53, 53, 53), QColor(90, 90, 90),
                      QColor(20, 20, 20), QColor(40, 40, 40), QColor(230, 230, 230), Qt::white,
                      QColor(25, 25, 25), QColor(45, 45, 45));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        UseClassicFace();
    }

    void everyTextIsReadableUnderADarkPalette() {
        frmMain main([] { return std::shared_ptr<MailNamespace>(); });
        // Empty labels are skipped, so this gives the filter label text to be checked.
        main.lblFilters->setText(QStringLiteral("Only attachments of 1 MB or more"));
        CheckWindow(main);
        frmAbout about(&main);
        CheckWindow(about);
        frmEmailDetails details(main);
        CheckWindow(details);
        frmFullActions actions(main, details);
        CheckWindow(actions);
        frmFilters filters(FilterTexts{}, &main);
        CheckWindow(filters);
    }
};

QTEST_MAIN(tst_Colours)
#include "tst_colours.moc"
