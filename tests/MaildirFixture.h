#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

// A real Maildir tree in a temporary folder, built from a few lines of
// message text per test.
class MaildirFixture {
public:
    MaildirFixture();

    QString root() const { return m_dir.path(); }
    // Creates the folder (cur/new/tmp) at a path relative to the root; ""
    // makes the root itself a folder. Returns its absolute path.
    QString addFolder(const QString& relativePath);
    // Delivers one message into cur/ of the folder with the given flags and,
    // when valid, modification time. Returns the file's absolute path. Names
    // sort in the order of delivery.
    QString addMessage(const QString& folderRelativePath, const QByteArray& text,
                       const QString& flags = QStringLiteral("S"),
                       const QDateTime& modified = QDateTime());

private:
    QTemporaryDir m_dir;
    int m_delivered = 0;
};

// A small MIME message: a text body and, for each (name, content) pair, a
// base64 attachment.
QByteArray MessageText(const QString& subject, const QString& body,
                       const QList<QPair<QString, QByteArray>>& attachments = {},
                       const QString& date = QStringLiteral("Mon, 02 Mar 2026 10:00:00 +0000"));
