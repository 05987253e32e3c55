#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <vector>

// A real Dovecot IMAP server on 127.0.0.1, started as a child with its own
// configuration under a temporary folder and stopped (with every process it
// started) when the fixture goes. One user, "alice", password "secret".
class DovecotFixture {
public:
    struct Options {
        // Off: the server does not offer UIDPLUS.
        bool uidplus = true;
        // On: a self-signed certificate for 127.0.0.1 (trustFile()), TLS on
        // its own port and STARTTLS on the plain one.
        bool tls = false;
    };

    // A message on the server, read back over IMAP by the fixture's own
    // client.
    struct StoredMessage {
        uint32_t uid = 0;
        QByteArrayList flags;
        QDateTime internalDate;
        QByteArray content;
    };

    explicit DovecotFixture(Options options);
    DovecotFixture() : DovecotFixture(Options{}) {}
    ~DovecotFixture();
    DovecotFixture(const DovecotFixture&) = delete;
    DovecotFixture& operator=(const DovecotFixture&) = delete;

    // False (with the reason in error()) when the server cannot start here.
    bool start();
    // Kills the server and every process of it at once, as a crash would.
    void kill();
    QString error() const { return m_error; }

    static QString user() { return QStringLiteral("alice"); }
    static QString password() { return QStringLiteral("secret"); }
    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    // imap://alice@127.0.0.1:port
    QString url() const;
    QString trustFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }

    // Loads a message by APPEND (creating the mailbox when needed); names
    // are the server's, "INBOX" or "Work" or "Work.Old".
    void append(const QByteArray& mailbox, const QByteArray& message,
                const QByteArrayList& flags = {"\\Seen"},
                const QDateTime& internalDate = QDateTime());
    void createMailbox(const QByteArray& mailbox);
    // What another mail program might do meanwhile: flag the message
    // \Flagged, or delete and expunge it.
    void flagMessage(const QByteArray& mailbox, uint32_t uid);
    void expungeMessage(const QByteArray& mailbox, uint32_t uid);
    // Copies the messages of a Maildir folder (its cur/ and new/) into the
    // server's INBOX while it is stopped: thousands of messages without
    // thousands of APPENDs. Call before start() or after kill().
    bool importIntoInbox(const QString& maildirFolder);
    // Every message of the mailbox in UID order, read without setting \Seen.
    std::vector<StoredMessage> messages(const QByteArray& mailbox);

private:
    // Ports, certificate and configuration, once.
    bool prepare();
    bool writeConfiguration();
    bool makeCertificate();
    bool waitUntilListening();
    void stop();

    Options m_options;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    qint64 m_pid = 0;
    QString m_error;
};
