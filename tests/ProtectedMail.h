#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Real signed and encrypted messages, made at test time with gpg and openssl.
// The keys and the certificate are made on first use and live only as long
// as the test process. Every message comes back with LF line ends, as a
// Maildir file holds it, and with the usual From, To, Subject, Date,
// Message-ID and MIME-Version headers.

// A text body's attachments: for each (name, content) pair, a base64 part with
// Content-Disposition: attachment; filename="name".
using NamedContent = QList<QPair<QString, QByteArray>>;

// multipart/signed with protocol="application/pgp-signature"; the signed part
// is a multipart/mixed of the body and the attachments, or a single
// text/plain when there are none, and the signature part is
// "signature.asc" as an attachment, as Thunderbird sends it.
QByteArray PgpSignedMessage(const QString& subject, const QString& body,
                            const NamedContent& attachments = {});
// multipart/encrypted with protocol="application/pgp-encrypted": the
// "Version: 1" part and an armored "encrypted.asc" holding the body and the
// attachments.
QByteArray PgpEncryptedMessage(const QString& subject, const QString& body,
                               const NamedContent& attachments = {});
// multipart/signed with protocol="application/pkcs7-signature" and a base64
// "smime.p7s" attachment.
QByteArray SmimeSignedMessage(const QString& subject, const QString& body,
                              const NamedContent& attachments = {});
// A single application/pkcs7-mime; smime-type=signed-data part, "smime.p7m",
// with the signed content inside it.
QByteArray SmimeOpaqueSignedMessage(const QString& subject, const QString& body,
                                    const NamedContent& attachments = {});
// A single application/pkcs7-mime; smime-type=enveloped-data part,
// "smime.p7m" as an attachment.
QByteArray SmimeEncryptedMessage(const QString& subject, const QString& body,
                                 const NamedContent& attachments = {});

// Whether the signature of a PGP/MIME or S/MIME signed message, given as
// stored, verifies with the test keys. A detached signature is checked over
// the signed part's bytes with CRLF line ends, which is the form it was made
// over however the file stores it.
bool SignatureVerifies(const QByteArray& message);
// Whether a PGP/MIME or S/MIME encrypted message decrypts with the test keys.
// The decrypted MIME entity goes into *plain, with the CRLF line ends it was
// encrypted with.
bool Decrypts(const QByteArray& message, QByteArray* plain = nullptr);
// Whether gpg and openssl are on this machine, so that a test can skip
// with a clear message when they are not.
bool ProtectedMailToolsPresent();
