/*
 * Reads an IMAP account address into an ImapAccount and tells whether its host is this machine.
 */
#include "ImapAccount.h"

#include "mailstore/MailStoreError.h"

#include <QHostAddress>
#include <QUrl>

bool ImapAccount::IsLoopback() const {
    // Only literal addresses count: a host name such as "localhost" makes a null QHostAddress,
    // which equals neither loopback address.
    const QHostAddress address(host);
    return address == QHostAddress(QHostAddress::LocalHost) ||
           address == QHostAddress(QHostAddress::LocalHostIPv6);
}

ImapAccount ParseImapUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("imaps") && scheme != QLatin1String("imap")))
        throw MailStoreError(
            QStringLiteral("\"%1\" is not an IMAP account: write imaps://user@host or "
                           "imap://user@host.")
                .arg(parsed.isValid() ? url : QStringLiteral("?")));
    // Checked before the user and host checks, so the error names only the host and not the
    // address holding the password.
    if (!parsed.password().isEmpty())
        throw MailStoreError(QStringLiteral("The IMAP address for %1 holds a password; leave it "
                                            "out and use --pass-cmd or the password dialog.")
                                 .arg(parsed.host()));
    ImapAccount account;
    account.user = parsed.userName();
    account.host = parsed.host();
    if (account.user.isEmpty() || account.host.isEmpty())
        throw MailStoreError(
            QStringLiteral("The IMAP address %1 needs a user and a host: imaps://user@host.")
                .arg(url));
    const bool tls = scheme == QLatin1String("imaps");
    account.security = tls ? ImapAccount::Security::Tls : ImapAccount::Security::StartTls;
    account.port = static_cast<quint16>(parsed.port(tls ? 993 : 143));
    return account;
}
