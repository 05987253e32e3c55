#pragma once

#include <QString>
#include <QtGlobal>

// One IMAP account as given on the command line. A password never belongs
// here: it is asked for when the account is first reached.
struct ImapAccount {
    enum class Security {
        // imaps://: TLS from the first byte.
        Tls,
        // imap://: STARTTLS before the login, required unless the server is
        // this machine.
        StartTls,
    };

    QString user;
    QString host;
    quint16 port = 0;
    Security security = Security::Tls;
    // Certificates trusted besides the system's own (a private certificate
    // authority); empty trusts the system's store only.
    QString extraTrustFile;

    // The account's top-level folder: "user@host".
    QString Name() const { return user + QLatin1Char('@') + host; }
    // 127.0.0.1 or ::1: the only place a login may go without TLS.
    bool IsLoopback() const;
};

// Reads imaps://user@host[:port] or imap://user@host[:port]; throws
// MailStoreError naming what is wrong. A password in the address is refused
// (and not repeated), as it would end up in the settings and the history.
ImapAccount ParseImapUrl(const QString& url);
