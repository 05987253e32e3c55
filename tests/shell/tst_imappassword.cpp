/*
 * Drives the desktop password prompt for an IMAP account from end to end, with a timer standing in
 * for the user who fills in the dialog. It checks that a keyring failure is reported once through
 * the message-box hook. It also checks that the password never reaches a message box, the Qt log,
 * standard error or any file under a throwaway home. initTestCase points the session bus at a
 * socket that does not exist, so every keyring call fails. Each data row then sets fresh config
 * and data homes, installs the message-box and log hooks, calls DesktopPasswordSource, and
 * restores the hooks before comparing.
 */
#include "mailstore/imap/ImapAccount.h"
#include "shell/DesktopSeams.h"
#include "shell/ImapPassword.h"

#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A distinctive value, so that searching messages, logs and files for it finds only copies of what
// was typed into the dialog.
const QString Password = QStringLiteral("pw-Zq81!x");

// Everything the program writes to standard error while it lives.
class CapturedStandardError {
public:
    // Descriptor 2 is duplicated first so that the destructor can put the real standard error
    // back. The file is opened owner-only and without truncation, and its own descriptor is closed
    // once dup2 has made 2 point at it.
    explicit CapturedStandardError(const QString& path) : m_saved(::dup(2)) {
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600);
        ::dup2(file, 2);
        ::close(file);
    }
    ~CapturedStandardError() {
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }

private:
    int m_saved;
};

// Filled by KeepMessage while that is the installed Qt message handler, and cleared before each
// row.
QStringList LoggedMessages;

void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    LoggedMessages << text;
}

// Every file under root that holds text.
QStringList FilesHolding(const QString& root, const QString& text) {
    QStringList holding;
    // Hidden files count and subdirectories are walked, so settings or caches written anywhere in
    // the temporary home are searched.
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            holding << file.fileName();
    }
    return holding;
}

} // namespace

class tst_ImapPassword : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogAsksAndAFailingKeyringIsTold_data();
    void dialogAsksAndAFailingKeyringIsTold();

private:
    QTemporaryDir m_noBus;
};

void tst_ImapPassword::initTestCase() {
    // The keyring fails as it does where no keyring runs, and a desktop that
    // has one never gets the test's password.
    QVERIFY(m_noBus.isValid());
    // The bus address names a path inside an empty temporary directory, so no socket exists there
    // and every connection attempt fails.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_noBus.filePath("no-bus").toUtf8());
}

void tst_ImapPassword::dialogAsksAndAFailingKeyringIsTold_data() {
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("told");

    // told is the number of message boxes expected. Only the row that asks to remember the
    // password reaches the failing keyring and gets a notice, and a cancelled dialog yields an
    // empty answer even though a password was typed.
    QTest::newRow("typed") << false << true << Password << 0;
    QTest::newRow("typed, remember, no keyring") << true << true << Password << 1;
    QTest::newRow("cancelled") << true << false << QString() << 0;
}

void tst_ImapPassword::dialogAsksAndAFailingKeyringIsTold() {
    QFETCH(bool, remember);
    QFETCH(bool, accept);
    QFETCH(QString, given);
    QFETCH(int, told);
    QTemporaryDir home;
    // A fresh home for each row, so FilesHolding sees only what this row wrote, including the
    // captured standard error file.
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    QStringList messages;
    SetMsgBoxHandler([&](const MsgBoxRequest& request) {
        messages << request.text;
        return MsgAnswer::Ok;
    });
    LoggedMessages.clear();
    const QtMessageHandler before = qInstallMessageHandler(KeepMessage);

    // The user answers the dialog as soon as it shows.
    int dialogs = 0;
    // Polls every 10 ms. Ticks that find no modal dialog, or a modal widget without txtPassword,
    // return without counting, so dialogs ends at 1 only if the prompt showed exactly once.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->findChild<QLineEdit*>("txtPassword"))
            return;
        ++dialogs;
        dialog->findChild<QLineEdit*>("txtPassword")->setText(Password);
        dialog->findChild<QCheckBox*>("chkRemember")->setChecked(remember);
        accept ? dialog->accept() : dialog->reject();
    });
    user.start(10);

    ImapAccount account;
    account.user = QStringLiteral("ann");
    account.host = QStringLiteral("mail.example.org");
    QString answer;
    {
        // Scoped so that standard error is restored before any assertion runs.
        const CapturedStandardError captured(home.filePath("stderr"));
        answer = DesktopPasswordSource()(account);
    }
    // The timer is stopped and both handlers are restored before any QCOMPARE, because a failed
    // compare returns from the function and would leave them installed for the next row.
    user.stop();
    qInstallMessageHandler(before);
    SetMsgBoxHandler({});

    QCOMPARE(dialogs, 1);
    QCOMPARE(answer, given);
    QCOMPARE(messages.size(), told);
    if (told)
        QVERIFY2(messages.first().contains("keyring") &&
                     messages.first().contains("ann@mail.example.org"),
                 qPrintable(messages.first()));
    QVERIFY(!messages.join('\n').contains(Password));
    QVERIFY(!LoggedMessages.join('\n').contains(Password));
    // The standard error capture file lives under home, so this also shows the password was never
    // printed there.
    QCOMPARE(FilesHolding(home.path(), Password), QStringList());
}

QTEST_MAIN(tst_ImapPassword)
#include "tst_imappassword.moc"
