#include "FilterTexts.h"
#include "frmFilters.h"
#include "frmMain.h"

#include <QAction>
#include <QLabel>

void frmMain::ConnectFilters() {
    connect(mActionsFilters, &QAction::triggered, this, &frmMain::mActionsFilters_Click);
}

void frmMain::mActionsFilters_Click() {
    frmFilters dialog(ReadFilterTexts(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const FilterTexts texts = dialog.Texts();
    WriteFilterTexts(texts);
    Filters = FiltersFromTexts(texts);
    ShowFilters();
}

void frmMain::RestoreFilters() {
    Filters = FiltersFromTexts(ReadFilterTexts());
    ShowFilters();
}

void frmMain::ShowFilters() {
    const QString description = Filters.Description();
    // The line has the window's width and no more: a long description ends
    // in an ellipsis there, and its tooltip, which wraps, holds all of it.
    lblFilters->ensurePolished();
    lblFilters->setText(lblFilters->fontMetrics().elidedText(description, Qt::ElideRight,
                                                             lblFilters->contentsRect().width()));
    lblFilters->setToolTip(description.isEmpty()
                               ? QString()
                               : QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>")
                                     .arg(description.toHtmlEscaped()));
}
