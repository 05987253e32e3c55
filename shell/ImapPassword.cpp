/*
 * Supplies IMAP passwords, either remembered in the desktop keyring or typed into a modal dialog
 * that can also store them there. DesktopPasswordSource passes AskForPassword to RememberedElse.
 * AskForPassword hands a non-empty password to Remember when its box is ticked, and a keyring
 * refusal there only produces a message.
 */
#include "ImapPassword.h"

#include "DesktopSeams.h"
#include "mailstore/imap/PasswordKeyring.h"
#include "processing/ProgramTexts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A keyring that cannot take the password costs the user only the next
// prompt: they are told, and the password serves this session.
void Remember(const ImapAccount& account, const QString& password) {
    const QString refusal = RememberPassword(account, password);
    // An empty refusal text means the keyring took the password.
    if (!refusal.isEmpty())
        MsgBox(QStringLiteral("The password for %1 could not be kept in the desktop keyring (%2). "
                              "It serves until Quillmere ends; next time it is asked for again.")
                   .arg(account.Name(), refusal));
}

QString AskForPassword(const ImapAccount& account) {
    QDialog dialog;
    dialog.setWindowTitle(AppTitle);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Password for %1:").arg(account.Name())));
    auto* password = new QLineEdit;
    password->setObjectName(QStringLiteral("txtPassword"));
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);
    auto* remember = new QCheckBox(QStringLiteral("Remember in the desktop keyring"));
    remember->setObjectName(QStringLiteral("chkRemember"));
    layout->addWidget(remember);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancel or closing the dialog returns an empty string, the same as accepting an empty field.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString given = password->text();
    // The field is emptied once its text is copied out.
    password->clear();
    // An empty password is never offered to the keyring.
    if (remember->isChecked() && !given.isEmpty())
        Remember(account, given);
    return given;
}

} // namespace

PasswordSource DesktopPasswordSource() {
    return RememberedElse(&AskForPassword);
}
