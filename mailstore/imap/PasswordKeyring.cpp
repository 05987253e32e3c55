/*
 * Reads and stores account passwords in the desktop keyring through QtKeychain, keyed by account
 * name. RememberedElse puts the keyring in front of another password source.
 */
#include "PasswordKeyring.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString KeyringService = QStringLiteral("Quillmere IMAP");

// QtKeychain answers through a signal; the caller waits for it.
void RunToEnd(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

QString RememberedPassword(const ImapAccount& account) {
    QKeychain::ReadPasswordJob job(KeyringService);
    // The job lives on the stack. Auto-delete would have it delete itself after finishing.
    job.setAutoDelete(false);
    job.setKey(account.Name());
    RunToEnd(job);
    // Any keyring error, a missing entry included, gives an empty string, which callers treat as
    // nothing remembered.
    return job.error() == QKeychain::NoError ? job.textData() : QString();
}

QString RememberPassword(const ImapAccount& account, const QString& password) {
    QKeychain::WritePasswordJob job(KeyringService);
    job.setAutoDelete(false);
    // Never a file in the clear where the desktop has no keyring.
    job.setInsecureFallback(false);
    job.setKey(account.Name());
    job.setTextData(password);
    RunToEnd(job);
    // An empty string means the password was stored; otherwise the keyring's error text is
    // returned.
    return job.error() == QKeychain::NoError ? QString() : job.errorString();
}

PasswordSource RememberedElse(PasswordSource ask) {
    return [ask = std::move(ask)](const ImapAccount& account) {
        const QString remembered = RememberedPassword(account);
        // The other source is asked only when the keyring has no password. Its answer is not
        // stored here.
        return remembered.isEmpty() ? ask(account) : remembered;
    };
}
