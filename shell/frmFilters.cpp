#include "frmFilters.h"

#include "ControlBuilder.h"
#include "DesktopSeams.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int RowHeight = 315;
constexpr int RowPitch = 405;
constexpr int FieldLeft = 3240;
constexpr int FieldWidth = 4380;

} // namespace

frmFilters::frmFilters(const FilterTexts& texts, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmFilters"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Attachment Filters"));
    if (owner)
        setWindowIcon(owner->windowIcon());
    setFixedSize(TwipsSize(7800, 4650));
    BuildControls();

    txtLargerThan->setText(texts.largerThan);
    txtTypes->setText(texts.types);
    txtKeepTypes->setText(texts.keepTypes);
    txtName->setText(texts.name);
    txtSender->setText(texts.sender);
    txtOlderThan->setText(texts.olderThan);
    txtNewerThan->setText(texts.newerThan);
    txtLargerThan->setFocus();
}

void frmFilters::BuildControls() {
    int row = 0;
    const auto field = [this, &row](const char* labelName, const QString& caption, const char* name,
                                    const QString& examples) {
        const int top = 180 + row * RowPitch;
        QLabel* label = MakeLabel(this, labelName, caption, 180, top, FieldLeft - 300, RowHeight);
        auto* box = Make<QLineEdit>(this, name, FieldLeft, top, FieldWidth, RowHeight);
        box->setPlaceholderText(examples);
        label->setBuddy(box);
        lblField[row++] = label;
        return box;
    };
    // Made top to bottom, so that Tab follows the fields as they are read.
    txtLargerThan = field("lblLargerThan", QStringLiteral("Only attachments of at &least"),
                          "txtLargerThan", QStringLiteral("500k, 1M, 2G"));
    txtTypes = field("lblTypes", QStringLiteral("Only these &types"), "txtTypes",
                     QStringLiteral("application/pdf, image/*, .zip"));
    txtKeepTypes = field("lblKeepTypes", QStringLiteral("&Never these types"), "txtKeepTypes",
                         QStringLiteral("text/calendar, .ics"));
    txtName = field("lblName", QStringLiteral("Only file na&mes like"), "txtName",
                    QStringLiteral("invoice*.pdf"));
    txtSender = field("lblSender", QStringLiteral("Only from &senders"), "txtSender",
                      QStringLiteral("*@example.org, or a part of the address"));
    txtOlderThan = field("lblOlderThan", QStringLiteral("Only messages &older than"),
                         "txtOlderThan", QStringLiteral("90d, 6m, 2y"));
    txtNewerThan = field("lblNewerThan", QStringLiteral("Only messages ne&wer than"),
                         "txtNewerThan", QStringLiteral("90d, 6m, 2y"));

    lblHint = MakeLabel(
        this, "lblHint",
        QStringLiteral("Sizes: 500k, 1M, 2G. Types: MIME types (application/pdf, image/*) or "
                       "extensions (.zip), with commas between. Names and senders: * and ? "
                       "match any letters. Ages: 90d, 6m, 2y (days, months, years). An empty "
                       "field is off."),
        180, 3060, 7440, 870);
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeground(lblHint, Teal);

    cmdClearAll =
        MakeButton(this, "cmdClearAll", QStringLiteral("&Clear All"), 180, 4110, 1335, 345);
    cmdOK = MakeButton(this, "cmdOK", QStringLiteral("OK"), 4830, 4110, 1335, 345);
    cmdCancel = MakeButton(this, "cmdCancel", QStringLiteral("Cancel"), 6285, 4110, 1335, 345);
    // Enter in any field is OK.
    cmdOK->setDefault(true);

    connect(cmdOK, &QPushButton::clicked, this, &frmFilters::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFilters::reject);
    connect(cmdClearAll, &QPushButton::clicked, this, &frmFilters::cmdClearAll_Click);
}

std::array<QLineEdit*, 7> frmFilters::Fields() const {
    return {txtLargerThan, txtTypes, txtKeepTypes, txtName, txtSender, txtOlderThan, txtNewerThan};
}

QString frmFilters::Caption(const QLineEdit* field) const {
    for (const QLabel* label : lblField) {
        if (label->buddy() == field)
            return label->text().remove(QLatin1Char('&'));
    }
    return QString();
}

FilterTexts frmFilters::Texts() const {
    return {txtLargerThan->text().trimmed(), txtTypes->text().trimmed(),
            txtKeepTypes->text().trimmed(),  txtName->text().trimmed(),
            txtSender->text().trimmed(),     txtOlderThan->text().trimmed(),
            txtNewerThan->text().trimmed()};
}

void frmFilters::cmdOK_Click() {
    const struct {
        QLineEdit* field;
        bool parses;
        const char* kind;
        const char* examples;
    } checks[] = {
        {txtLargerThan, SizeFromText(txtLargerThan->text()).has_value(), "size", "500k, 1M or 2G"},
        {txtOlderThan, AgeFromText(txtOlderThan->text()).has_value(), "age", "90d, 6m or 2y"},
        {txtNewerThan, AgeFromText(txtNewerThan->text()).has_value(), "age", "90d, 6m or 2y"},
    };
    for (const auto& check : checks) {
        const QString text = check.field->text().trimmed();
        if (text.isEmpty() || check.parses)
            continue;
        MsgBox(QStringLiteral("\"%1\" is no %2 for \"%3\". Give one such as %4, or leave the "
                              "field empty to turn this filter off.")
                   .arg(text, QLatin1String(check.kind), Caption(check.field),
                        QLatin1String(check.examples)));
        check.field->setFocus();
        check.field->selectAll();
        return;
    }
    accept();
}

void frmFilters::cmdClearAll_Click() {
    for (QLineEdit* field : Fields())
        field->clear();
    txtLargerThan->setFocus();
}
