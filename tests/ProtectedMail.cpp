/*
 * Builds real PGP/MIME and S/MIME messages for tests by running gpg and openssl as child
 * processes, and checks such messages by handing their parts back to the same tools. A
 * function-local static TestKeys makes a throwaway GnuPG home with one key, plus a self-signed
 * certificate, on first use. g_gnupg holds that home's environment, so each gpg call and the agent
 * shutdown use the same keyring. Content makes the inner MIME entity with LF line ends, Crlf turns
 * it into the form that is signed or encrypted, and MultipartMessage or Pkcs7Message wraps the
 * result. SignatureVerifies and Decrypts take a stored message apart with Split, ContentType,
 * Parameter and Parts before running the tools.
 */
#include "ProtectedMail.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The result of one child process: ok only for a normal exit with code 0, plus everything it wrote
// to stdout and stderr.
struct Outcome {
    bool ok = false;
    QByteArray out;
    QByteArray err;
};

Outcome Run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    // Input is written in full and stdin is closed before waiting, so a tool that reads to end of
    // input sees its end and can finish.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A program that cannot start gives a failed Outcome whose err holds Qt's reason.
    if (!process.waitForStarted())
        return {false, {}, process.errorString().toUtf8()};
    process.write(input);
    process.closeWriteChannel();
    // A slow test machine may take a while to make an RSA key, but never minutes.
    if (!process.waitForFinished(120000)) {
        // The killed process is waited for again so it is reaped before its output is read.
        process.kill();
        process.waitForFinished();
        return {false, process.readAllStandardOutput(), "timed out"};
    }
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// The home of the test keys once gpg has been run there. An agent that gpg
// started for it would outlive the tests, even a run stopped by qFatal, unless
// it is told to go.
QProcessEnvironment g_gnupg;

void StopAgent() {
    // Nothing runs until TestKeys has put GNUPGHOME into g_gnupg, so a run that never made keys
    // starts no gpgconf.
    if (!g_gnupg.contains(QStringLiteral("GNUPGHOME")))
        return;
    // The two outcomes are ignored: stopping the agent is a best effort during shutdown.
    Run(QStringLiteral("gpgconf"), {"--kill", "all"}, {}, g_gnupg);
    Run(QStringLiteral("gpgconf"), {"--remove-socketdir"}, {}, g_gnupg);
}

// A tool failing while a fixture is made means a broken test machine, not a
// fault of the program under test, so the run stops there.
QByteArray Must(const Outcome& outcome, const char* what) {
    // qFatal aborts without running static destructors, so ~TestKeys would not stop the agent. It
    // is stopped here first.
    if (!outcome.ok) {
        StopAgent();
        qFatal("%s failed: %s", what, outcome.err.constData());
    }
    return outcome.out;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// One OpenPGP key (ed25519 to sign, cv25519 to encrypt) and one self-signed
// S/MIME certificate, made once per process because a suite asks for many
// messages and key generation is the slow part.
class TestKeys {
public:
    // g_gnupg is filled before the first gpg call because gpg() runs with g_gnupg, not with a
    // member of this object.
    TestKeys() {
        if (!m_dir.isValid())
            qFatal("no temporary folder for the test keys");
        QProcessEnvironment gnupg = QProcessEnvironment::systemEnvironment();
        gnupg.insert(QStringLiteral("GNUPGHOME"), m_dir.path());
        gnupg.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        g_gnupg = gnupg;
        // %no-protection leaves the key without a passphrase, so loopback pinentry never has to
        // ask for one. Expire-Date 0 makes a key that does not expire.
        const Outcome made = gpg({"--gen-key"}, "%no-protection\n"
                                                "Key-Type: eddsa\n"
                                                "Key-Curve: ed25519\n"
                                                "Key-Usage: sign\n"
                                                "Subkey-Type: ecdh\n"
                                                "Subkey-Curve: cv25519\n"
                                                "Subkey-Usage: encrypt\n"
                                                "Name-Real: Ann Example\n"
                                                "Name-Email: ann@example.org\n"
                                                "Expire-Date: 0\n"
                                                "%commit\n");
        Must(made, "gpg --gen-key");
        // With --status-fd 2 the KEY_CREATED status line arrives on stderr, and its last field is
        // the new key's fingerprint.
        const auto created = QRegularExpression(QStringLiteral(R"(KEY_CREATED \w ([0-9A-F]+))"))
                                 .match(QString::fromLatin1(made.err));
        if (!created.hasMatch())
            Must({false, {}, "no KEY_CREATED in " + made.err}, "gpg --gen-key");
        m_fingerprint = created.captured(1);
        // -nodes writes the private key unencrypted and -batch keeps openssl from asking
        // questions. The certificate is self-signed, and it later serves as its own CA when a
        // signature is verified.
        Must(Run(QStringLiteral("openssl"),
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-batch", "-days", "3650",
                  "-subj", "/CN=Ann Example/emailAddress=ann@example.org", "-addext",
                  "subjectAltName=email:ann@example.org", "-keyout", keyFile(), "-out",
                  certificate()}),
             "openssl req");
    }
    // Keys() holds a static TestKeys, so this runs at normal process exit and stops the agent
    // started in m_dir.
    ~TestKeys() { StopAgent(); }

    // Status lines go to stderr so that stdout holds only what gpg made.
    Outcome gpg(const QStringList& arguments, const QByteArray& input = {}) const {
        // --trust-model always lets gpg encrypt to the new key, which nothing has certified,
        // without asking. --pinentry-mode loopback with --batch keeps gpg from opening a prompt.
        const QStringList common = {"--batch",       "--no-tty", "--pinentry-mode", "loopback",
                                    "--trust-model", "always",   "--status-fd",     "2"};
        return Run(QStringLiteral("gpg"), common + arguments, input, g_gnupg);
    }
    QString fingerprint() const { return m_fingerprint; }
    // Both paths are inside the key folder. The files exist only after the constructor's openssl
    // run has succeeded.
    QString certificate() const { return m_dir.filePath(QStringLiteral("smime.crt")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("smime.key")); }

private:
    QTemporaryDir m_dir;
    QString m_fingerprint;
};

TestKeys& Keys() {
    // The keys are made on the first call, so a test that never asks for a protected message
    // starts no tool.
    static TestKeys keys;
    return keys;
}

// Shared by Boundary and Headers. Each call to either takes the next number, so no two boundaries
// or Message-IDs in one process repeat.
int g_made = 0;

// The number makes each boundary unique, and the suffix after it keeps one
// from being a prefix of another.
QByteArray Boundary(const char* role) {
    return "=-=quillmere-" + QByteArray(role) + '-' + QByteArray::number(++g_made) + "=-=";
}

QByteArray Headers(const QString& subject, const char* kind) {
    // Headers end in LF, not CRLF, matching the Maildir form that the header file promises.
    QByteArray text = "From: Ann Example <ann@example.org>\nTo: Bob Example <bob@example.org>\n";
    text += "Subject: " + subject.toUtf8() + '\n';
    text += "Date: Mon, 02 Mar 2026 10:00:00 +0000\n";
    text += "Message-ID: <" + QByteArray(kind) + '.' + QByteArray::number(++g_made) +
            "@example.org>\nMIME-Version: 1.0\n";
    return text;
}

QByteArray Base64Lines(const QByteArray& content) {
    // Base64 wrapped at 76 characters per line, each line ending in LF.
    const QByteArray encoded = content.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + '\n';
    return lines;
}

QByteArray TextPart(const QString& body) {
    QByteArray text = body.toUtf8();
    // A final line end is ensured, so the next delimiter's "--" always starts on a line of its
    // own.
    if (!text.endsWith('\n'))
        text += '\n';
    // Any byte of 0x80 or above means UTF-8 beyond ASCII: "héllo" is marked 8bit and "hello" 7bit.
    // An empty body becomes "\n" and 7bit.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: " +
           QByteArray(ascii ? "7bit" : "8bit") + "\n\n" + text;
}

// The MIME entity that gets signed or encrypted, with LF line ends.
QByteArray Content(const QString& body, const NamedContent& attachments) {
    // Without attachments the signed or encrypted entity is the text/plain part itself, not a
    // one-part multipart.
    if (attachments.isEmpty())
        return TextPart(body);
    const QByteArray boundary = Boundary("mixed");
    QByteArray text = "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
    // TextPart always ends in LF, so each following delimiter starts a new line.
    text += "--" + boundary + '\n' + TextPart(body);
    for (const auto& [name, content] : attachments)
        text += "--" + boundary + "\nContent-Type: application/octet-stream; name=\"" +
                name.toUtf8() + "\"\nContent-Disposition: attachment; filename=\"" + name.toUtf8() +
                "\"\nContent-Transfer-Encoding: base64\n\n" + Base64Lines(content);
    return text + "--" + boundary + "--\n";
}

// A whole message whose body has the given parts. The line end after each
// part belongs to the delimiter that follows, so a signed part is exactly the
// bytes given here.
QByteArray MultipartMessage(const QString& subject, const char* kind, const QByteArray& type,
                            const QByteArray& preamble, const QList<QByteArray>& parts) {
    const QByteArray boundary = Boundary(kind);
    // The boundary parameter is folded onto a continuation line starting with a space, which
    // ContentType unfolds when reading back.
    QByteArray text = Headers(subject, kind) + "Content-Type: " + type + ";\n boundary=\"" +
                      boundary + "\"\n\n" + preamble + '\n';
    for (const QByteArray& part : parts)
        text += "--" + boundary + '\n' + part + '\n';
    return text + "--" + boundary + "--\n";
}

QByteArray Pkcs7Message(const QString& subject, const char* kind, const char* smimeType,
                        const char* description, const QByteArray& der) {
    // The DER bytes become the whole base64 body. smimeType tells a reader whether they hold
    // signed data or an encrypted envelope.
    return Headers(subject, kind) +
           "Content-Type: application/pkcs7-mime; smime-type=" + smimeType +
           ";\n name=\"smime.p7m\"\n"
           "Content-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment; filename=\"smime.p7m\"\n"
           "Content-Description: " +
           description + "\n\n" + Base64Lines(der);
}

// Signatures and encryption cover the canonical form, CRLF line ends.
QByteArray Crlf(const QByteArray& text) {
    QByteArray out;
    // Reserving one extra byte per LF is the largest size the output can reach.
    out.reserve(text.size() + text.count('\n'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An LF already preceded by CR is left as it is: "a\nb\r\n" becomes "a\r\nb\r\n", not
        // "a\r\nb\r\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

QByteArray OpensslSmime(const QStringList& arguments, const QByteArray& input, const char* what) {
    return Must(Run(QStringLiteral("openssl"), QStringList{"smime"} + arguments, input), what);
}

QStringList SmimeSigner() {
    // -binary stops openssl from changing line ends, since the input is already CRLF. Without
    // -nodetach openssl makes a detached signature. The list is built fresh on each call, so a
    // caller can append to it.
    return {"-sign",  "-binary",        "-md",      "sha256", "-signer", Keys().certificate(),
            "-inkey", Keys().keyFile(), "-outform", "DER"};
}

} // namespace

QByteArray PgpSignedMessage(const QString& subject, const QString& body,
                            const NamedContent& attachments) {
    // The message carries the LF form of the content, but the signature is made over its CRLF
    // form. SignatureVerifies converts back with Crlf before checking.
    const QByteArray content = Content(body, attachments);
    const QByteArray signature = Must(Keys().gpg({"--armor", "--detach-sign", "--digest-algo",
                                                  "SHA256", "--local-user", Keys().fingerprint()},
                                                 Crlf(content)),
                                      "gpg --detach-sign");
    return MultipartMessage(
        subject, "pgp-signed",
        "multipart/signed; micalg=pgp-sha256;\n protocol=\"application/pgp-signature\"",
        "This is an OpenPGP/MIME signed message (RFC 4880 and 3156)",
        {content, "Content-Type: application/pgp-signature; name=\"signature.asc\"\n"
                  "Content-Description: OpenPGP digital signature\n"
                  "Content-Disposition: attachment; filename=\"signature.asc\"\n\n" +
                      signature});
}

QByteArray PgpEncryptedMessage(const QString& subject, const QString& body,
                               const NamedContent& attachments) {
    const QByteArray encrypted =
        Must(Keys().gpg({"--armor", "--encrypt", "--recipient", Keys().fingerprint()},
                        Crlf(Content(body, attachments))),
             "gpg --encrypt");
    return MultipartMessage(subject, "pgp-encrypted",
                            "multipart/encrypted;\n protocol=\"application/pgp-encrypted\"",
                            "This is an OpenPGP/MIME encrypted message (RFC 4880 and 3156)",
                            {"Content-Type: application/pgp-encrypted\n"
                             "Content-Description: PGP/MIME version identification\n\n"
                             "Version: 1\n",
                             "Content-Type: application/octet-stream; name=\"encrypted.asc\"\n"
                             "Content-Description: OpenPGP encrypted message\n"
                             "Content-Disposition: inline; filename=\"encrypted.asc\"\n\n" +
                                 encrypted});
}

QByteArray SmimeSignedMessage(const QString& subject, const QString& body,
                              const NamedContent& attachments) {
    const QByteArray content = Content(body, attachments);
    // The DER signature is stored base64-encoded in the smime.p7s part.
    const QByteArray signature = OpensslSmime(SmimeSigner(), Crlf(content), "openssl smime -sign");
    return MultipartMessage(
        subject, "smime-signed",
        "multipart/signed; micalg=sha-256;\n protocol=\"application/pkcs7-signature\"",
        "This is a cryptographically signed message in MIME format.",
        {content, "Content-Type: application/pkcs7-signature; name=\"smime.p7s\"\n"
                  "Content-Transfer-Encoding: base64\n"
                  "Content-Disposition: attachment; filename=\"smime.p7s\"\n"
                  "Content-Description: S/MIME Cryptographic Signature\n\n" +
                      Base64Lines(signature)});
}

QByteArray SmimeOpaqueSignedMessage(const QString& subject, const QString& body,
                                    const NamedContent& attachments) {
    const QByteArray signedData =
        OpensslSmime(SmimeSigner() << "-nodetach", Crlf(Content(body, attachments)),
                     "openssl smime -sign -nodetach");
    return Pkcs7Message(subject, "smime-opaque", "signed-data", "S/MIME Cryptographic Signature",
                        signedData);
}

QByteArray SmimeEncryptedMessage(const QString& subject, const QString& body,
                                 const NamedContent& attachments) {
    const QByteArray envelope =
        OpensslSmime({"-encrypt", "-binary", "-aes256", "-outform", "DER", Keys().certificate()},
                     Crlf(Content(body, attachments)), "openssl smime -encrypt");
    return Pkcs7Message(subject, "smime-encrypted", "enveloped-data", "S/MIME Encrypted Message",
                        envelope);
}

namespace {

struct Entity {
    QByteArray headers;
    QByteArray body;
};

Entity Split(const QByteArray& text) {
    // A leading LF means an entity with no headers, as in a MIME part that starts with a blank
    // line.
    if (text.startsWith('\n'))
        return {{}, text.mid(1)};
    const qsizetype end = text.indexOf("\n\n");
    if (end < 0)
        return {text, {}};
    // The headers keep their last LF and the blank line is dropped: "A: 1\n\nbody" gives headers
    // "A: 1\n" and body "body". Text with no blank line is all headers.
    return {text.left(end + 1), text.mid(end + 2)};
}

QByteArray ContentType(const QByteArray& headers) {
    QByteArray unfolded = headers;
    // Folded lines are joined first, so a Content-Type split over two lines is read whole.
    unfolded.replace("\n ", " ").replace("\n\t", " ");
    for (const QByteArray& line : unfolded.split('\n'))
        if (line.toLower().startsWith("content-type:"))
            return line.mid(13).trimmed();
    // A missing Content-Type counts as text/plain, the MIME default.
    return "text/plain";
}

QByteArray MimeType(const QByteArray& contentType) {
    // Without ';' indexOf gives -1 and left returns the whole value, so "Text/Plain" gives
    // "text/plain".
    return contentType.left(contentType.indexOf(';')).trimmed().toLower();
}

QByteArray Parameter(const QByteArray& contentType, const QString& name) {
    // The name must follow the start or a ';'. The value is either quoted (group 1) or a token up
    // to ';' or whitespace (group 2).
    const QRegularExpression pattern(
        QStringLiteral(R"re((?:^|;)\s*%1\s*=\s*(?:"([^"]*)"|([^;\s]*)))re").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromLatin1(contentType));
    // Only one group can match, so joining them yields the value. When there is no match both are
    // empty and so is the result.
    return (match.captured(1) + match.captured(2)).toLatin1();
}

// The parts of a multipart body, each without the line end that belongs to
// the delimiter after it.
QList<QByteArray> Parts(const QByteArray& body, const QByteArray& boundary) {
    QList<QByteArray> parts;
    const QByteArray delimiter = "--" + boundary;
    // start stays -1 until the first delimiter line, so the preamble is never returned as a part.
    qsizetype start = -1;
    for (qsizetype at = 0; at < body.size();) {
        qsizetype end = body.indexOf('\n', at);
        if (end < 0)
            end = body.size();
        const QByteArray line = body.mid(at, end - at);
        const QByteArray rest = line.mid(delimiter.size()).trimmed();
        // Only a line that is the delimiter alone, or the delimiter followed by "--", counts, once
        // surrounding whitespace is trimmed. A body line that merely begins with the boundary text
        // does not split a part.
        if (line.startsWith(delimiter) && (rest.isEmpty() || rest == "--")) {
            if (start >= 0)
                parts += body.mid(start, std::max<qsizetype>(0, at - 1 - start));
            if (rest == "--")
                break;
            start = end + 1;
        }
        at = end + 1;
    }
    return parts;
}

bool IsPkcs7Mime(const QByteArray& type) {
    return type == "application/pkcs7-mime" || type == "application/x-pkcs7-mime";
}

bool PgpVerifies(const QByteArray& signedBytes, const QByteArray& signature) {
    QTemporaryDir dir;
    // The signature goes into a file and the signed bytes go through stdin, which "-" names.
    const QString signatureFile = WriteFile(dir, QStringLiteral("signature.asc"), signature);
    const Outcome verified = Keys().gpg({"--verify", signatureFile, "-"}, signedBytes);
    // A zero exit alone is not enough; the VALIDSIG status line must be present too.
    return verified.ok && verified.err.contains("[GNUPG:] VALIDSIG ");
}

// An empty signedBytes means the content is inside the signature.
bool SmimeVerifies(const QByteArray& signedBytes, const QByteArray& signature) {
    QTemporaryDir dir;
    // -CAfile names the self-signed test certificate, so it is accepted as its own root.
    QStringList arguments = {"smime", "-verify", "-binary",           "-inform",
                             "DER",   "-CAfile", Keys().certificate()};
    if (!signedBytes.isEmpty())
        arguments << "-content" << WriteFile(dir, QStringLiteral("content"), signedBytes);
    return Run(QStringLiteral("openssl"), arguments, signature).ok;
}

} // namespace

bool SignatureVerifies(const QByteArray& stored) {
    QByteArray message = stored;
    // Stored text is reduced to LF first, so Split and Parts work whether the file used LF or
    // CRLF. Crlf then rebuilds the canonical bytes that were signed.
    message.replace("\r\n", "\n");
    const Entity top = Split(message);
    const QByteArray contentType = ContentType(top.headers);
    const QByteArray type = MimeType(contentType);
    if (type == "multipart/signed") {
        const QList<QByteArray> parts = Parts(top.body, Parameter(contentType, "boundary"));
        // A signed multipart must have exactly the signed part and the signature part. Anything
        // else counts as not verifying.
        if (parts.size() != 2)
            return false;
        // The signature is the body of the second part, after its headers.
        const QByteArray signature = Split(parts[1]).body;
        const QByteArray protocol = Parameter(contentType, "protocol").toLower();
        if (protocol == "application/pgp-signature")
            return PgpVerifies(Crlf(parts[0]), signature);
        if (protocol == "application/pkcs7-signature" ||
            protocol == "application/x-pkcs7-signature")
            return SmimeVerifies(Crlf(parts[0]), QByteArray::fromBase64(signature));
        return false;
    }
    if (IsPkcs7Mime(type) && Parameter(contentType, "smime-type").toLower() == "signed-data")
        return SmimeVerifies({}, QByteArray::fromBase64(top.body));
    return false;
}

bool Decrypts(const QByteArray& stored, QByteArray* plain) {
    QByteArray message = stored;
    message.replace("\r\n", "\n");
    const Entity top = Split(message);
    const QByteArray contentType = ContentType(top.headers);
    const QByteArray type = MimeType(contentType);
    // decrypted starts with ok false, so a type that is neither PGP/MIME nor S/MIME returns false
    // and leaves *plain unchanged.
    Outcome decrypted;
    if (type == "multipart/encrypted" &&
        Parameter(contentType, "protocol").toLower() == "application/pgp-encrypted") {
        const QList<QByteArray> parts = Parts(top.body, Parameter(contentType, "boundary"));
        if (parts.size() != 2)
            return false;
        decrypted = Keys().gpg({"--decrypt"}, Split(parts[1]).body);
        // gpg's DECRYPTION_OKAY status is required on top of a zero exit.
        decrypted.ok = decrypted.ok && decrypted.err.contains("[GNUPG:] DECRYPTION_OKAY");
    } else if (IsPkcs7Mime(type) &&
               Parameter(contentType, "smime-type").toLower() == "enveloped-data") {
        decrypted = Run(QStringLiteral("openssl"),
                        {"smime", "-decrypt", "-binary", "-inform", "DER", "-recip",
                         Keys().certificate(), "-inkey", Keys().keyFile()},
                        QByteArray::fromBase64(top.body));
    }
    // *plain is written only on success and only when a pointer was given.
    if (decrypted.ok && plain)
        *plain = decrypted.out;
    return decrypted.ok;
}

bool ProtectedMailToolsPresent() {
    // findExecutable searches PATH, and all three tools must be found.
    for (const char* tool : {"gpg", "gpgconf", "openssl"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}
