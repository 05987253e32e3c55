/*
 * Builds a Maildir tree in a temporary folder for tests and writes message files into it.
 * addFolder makes the cur, new and tmp subfolders, and addMessage calls it before writing each
 * message into cur. A per-fixture counter names the files so they sort in delivery order, and it
 * can set each file's modification time. MessageText makes the CRLF text of a plain or
 * multipart/mixed message to pass to addMessage.
 */
#include "MaildirFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

MaildirFixture::MaildirFixture() {
    // QVERIFY2 fails the running test at once when the temporary folder could not be made, so
    // later paths never point at an empty root.
    QVERIFY2(m_dir.isValid(), "no temporary folder");
}

QString MaildirFixture::addFolder(const QString& relativePath) {
    const QString path = relativePath.isEmpty() ? root() : root() + '/' + relativePath;
    // mkpath creates missing parents and also succeeds when the folder exists, so adding several
    // messages to one folder is harmless.
    for (const char* sub : {"cur", "new", "tmp"})
        QDir().mkpath(path + '/' + sub);
    return path;
}

QString MaildirFixture::addMessage(const QString& folderRelativePath, const QByteArray& text,
                                   const QString& flags, const QDateTime& modified) {
    const QString folder = addFolder(folderRelativePath);
    ++m_delivered;
    // With m_delivered at 3 and flags "S" the name is "1700000003.M000003P1Q3.fixture:2,S". The
    // leading number keeps the same digit count as the counter grows, so names sort in delivery
    // order.
    const QString name = QStringLiteral("%1.M%2P1Q%3.fixture:2,%4")
                             .arg(1700000000 + m_delivered)
                             .arg(m_delivered, 6, 10, QLatin1Char('0'))
                             .arg(m_delivered)
                             .arg(flags);
    const QString path = folder + QStringLiteral("/cur/") + name;
    QFile file(path);
    // A failed open or a short write stops the whole test process.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write fixture message %s", qPrintable(path));
    file.close();
    if (modified.isValid()) {
        QFile touched(path);
        // The file is reopened because QFileDevice::setFileTime needs an open file.
        touched.open(QIODevice::ReadWrite);
        touched.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return path;
}

QByteArray MessageText(const QString& subject, const QString& body,
                       const QList<QPair<QString, QByteArray>>& attachments, const QString& date) {
    // Message-ID comes from a hash of subject and body, so equal subject and body give an equal
    // Message-ID within one run.
    QByteArray text = "From: Ann Example <ann@example.org>\r\n"
                      "To: bob@example.org\r\n"
                      "Subject: " +
                      subject.toUtf8() + "\r\nDate: " + date.toUtf8() + "\r\nMessage-ID: <" +
                      QByteArray::number(qHash(subject + body)) +
                      "@example.org>\r\nMIME-Version: 1.0\r\n";
    if (attachments.isEmpty())
        return text + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body.toUtf8() + "\r\n";
    const QByteArray boundary = "=-=boundary-q=-=";
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    text += "--" + boundary + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
            body.toUtf8() + "\r\n";
    for (const auto& [name, content] : attachments) {
        text += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" +
                name.toUtf8() + "\"\r\nContent-Disposition: attachment; filename=\"" +
                name.toUtf8() + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const QByteArray encoded = content.toBase64();
        // Base64 is cut into lines of at most 76 characters: 100 bytes give 136 characters,
        // written as lines of 76 and 60.
        for (qsizetype at = 0; at < encoded.size(); at += 76)
            text += encoded.mid(at, 76) + "\r\n";
    }
    return text + "--" + boundary + "--\r\n";
}
