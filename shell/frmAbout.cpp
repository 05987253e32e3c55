/*
 * Builds the fixed-size About dialog. BuildControls lays out the picture, the title, five notes,
 * and two link buttons with their address labels, all in twips. Form_Load then fills in the
 * owner's icon and the program's title, so it must follow BuildControls. Each button hands its
 * link to the desktop and closes the dialog.
 */
#include "frmAbout.h"

#include "ControlBuilder.h"
#include "DesktopSeams.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QColor Navy(0, 0, 128);

QFont ItalicFont(const QString& family, qreal points, bool bold) {
    QFont font = NamedFont(family, points, bold);
    font.setItalic(true);
    return font;
}

QLabel* MakeNote(QWidget* holder, const char* name, const QString& caption, int left, int top,
                 int width, int height) {
    QLabel* note = MakeLabel(holder, name, caption, left, top, width, height);
    // Every note shares this small navy face, so changing it here changes all five notes.
    note->setFont(NamedFont(QStringLiteral("Small Fonts"), 6.75, false));
    SetForeground(note, Navy);
    return note;
}

// The program's name as the caption gives it: the title up to its version.
QString ProgramName() {
    // For example, a title "Name v3" gives "Name", and a title without " v" is returned whole.
    const qsizetype version = AppTitle.indexOf(QLatin1String(" v"));
    return version < 0 ? AppTitle : AppTitle.left(version);
}

} // namespace

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    // Only the title and close hints are set, so the dialog has no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // TwipsSize divides by 15, so the dialog is 473 by 252 pixels.
    setFixedSize(TwipsSize(7095, 3780));
    BuildControls();
    Form_Load(owner);

    connect(cmdVisitWeb, &QPushButton::clicked, this, &frmAbout::cmdVisitWeb_Click);
    connect(cmdEmail, &QPushButton::clicked, this, &frmAbout::cmdEmail_Click);
}

void frmAbout::BuildControls() {
    Image1 = Make<QLabel>(this, "Image1", 60, 90, 705, 705);
    Image1->setScaledContents(true);

    Label1 = MakeLabel(this, "Label1", QString(), 1800, 150, 5010, 360);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setFont(ItalicFont(QStringLiteral("Times New Roman"), 15.75, true));
    SetForeground(Label1, Navy);

    Label2[1] =
        MakeLabel(this, "Label2(1)", QStringLiteral("For Linux Desktops"), 4740, 540, 2055, 225);
    Label2[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2[1]->setFont(ItalicFont(QStringLiteral("Times New Roman"), 9, false));

    // The same tagline as the main window's toolbar.
    Label6 = MakeNote(this, "Label6", QStringLiteral("Attachments out of your mail, in order"), 240,
                      810, 4185, 225);
    Label7 = MakeNote(this, "Label7", QStringLiteral("Works On Maildir And IMAP Mail Stores !"),
                      240, 1050, 4185, 225);
    lblPublisher[0] = MakeNote(this, "lblPublisher(0)",
                               QStringLiteral("Written and looked after by the Quillmere project."),
                               240, 1380, 4185, 225);
    lblPublisher[1] =
        MakeNote(this, "lblPublisher(1)",
                 QStringLiteral("News, help and new versions: see our web page below."), 240, 1620,
                 4185, 225);

    cmdVisitWeb =
        MakeButton(this, "cmdVisitWeb", QStringLiteral("Visit Now"), 210, 1960, 1000, 315);
    Label3[0] = MakeLabel(this, "Label3(0)", QStringLiteral("INTERNET: ") + WebPageLink, 1410, 2040,
                          2775, 195);
    cmdEmail = MakeButton(this, "cmdEmail", QStringLiteral("Send Now"), 210, 2340, 1000, 315);
    const QString mailTo = QStringLiteral("mailto:");
    // The label shows only the text after the mailto: scheme, while the button still opens the
    // full link.
    const QString salesAddress =
        SalesMailLink.startsWith(mailTo) ? SalesMailLink.mid(mailTo.size()) : SalesMailLink;
    Label3[1] = MakeLabel(this, "Label3(1)", QStringLiteral("EMAIL: ") + salesAddress, 1410, 2370,
                          2085, 195);

    // Whole addresses fit their narrow places only in a small, narrow face.
    QFont addressFont;
    addressFont.setPointSizeF(6);
    // The first family the desktop has is used, and the condensed face stands in where Small Fonts
    // is missing.
    addressFont.setFamilies(
        {QStringLiteral("Small Fonts"), QStringLiteral("DejaVu Sans Condensed")});
    for (QLabel* address : Label3)
        address->setFont(addressFont);

    Label5 = MakeNote(this, "Label5",
                      QStringLiteral("*Linux is a registered trademark of Linus Torvalds."), 60,
                      3510, 5595, 225);
}

void frmAbout::Form_Load(QWidget* owner) {
    // Qt places a dialog centred on its owner when it is shown.
    if (owner)
        setWindowIcon(owner->windowIcon());
    // The picture is drawn from the dialog's window icon at Image1's size, so without an owner it
    // shows whatever icon the dialog has by default.
    Image1->setPixmap(windowIcon().pixmap(Image1->size()));
    setWindowTitle(QStringLiteral("About ") + ProgramName());
    Label1->setText(AppTitle);
}

void frmAbout::cmdVisitWeb_Click() {
    OpenWithShell(WebPageLink);
    // The dialog closes whether or not the desktop could open the link.
    close();
}

void frmAbout::cmdEmail_Click() {
    OpenWithShell(SalesMailLink);
    close();
}
