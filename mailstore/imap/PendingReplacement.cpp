#include "PendingReplacement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cstdio>

namespace {

QString Hash(const QByteArray& key) {
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
}

QString JournalFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/quillmere/imap");
    QDir().mkpath(folder);
    return folder;
}

// Any address that reaches the account (another port, TLS or not) finds it.
QString AccountPrefix(const ImapAccount& account) {
    return QStringLiteral("pending-") + Hash(account.Name().toUtf8()) + QLatin1Char('-');
}

QString JournalPath(const ImapAccount& account, const QByteArray& mailbox) {
    return JournalFolder() + QLatin1Char('/') + AccountPrefix(account) + Hash(mailbox);
}

std::optional<PendingReplacement> ReadRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    PendingReplacement pending;
    pending.mailbox =
        QByteArray::fromBase64(record.value(QStringLiteral("mailbox")).toString().toLatin1());
    pending.uidValidity =
        static_cast<uint32_t>(record.value(QStringLiteral("uidValidity")).toInteger());
    pending.oldUid = static_cast<uint32_t>(record.value(QStringLiteral("oldUid")).toInteger());
    pending.appended = record.value(QStringLiteral("appended")).toBool();
    pending.uidNext = static_cast<uint32_t>(record.value(QStringLiteral("uidNext")).toInteger(1));
    pending.size = record.value(QStringLiteral("size")).toInteger();
    pending.digest =
        QByteArray::fromHex(record.value(QStringLiteral("digest")).toString().toLatin1());
    // A record that does not read whole names no message to remove.
    if (pending.mailbox.isEmpty() || pending.oldUid == 0 || pending.uidValidity == 0 ||
        (!pending.appended && pending.digest.isEmpty()))
        return std::nullopt;
    return pending;
}

} // namespace

void KeepPendingReplacement(const ImapAccount& account, const PendingReplacement& pending) {
    const QJsonObject record{
        {QStringLiteral("mailbox"), QString::fromLatin1(pending.mailbox.toBase64())},
        {QStringLiteral("uidValidity"), static_cast<qint64>(pending.uidValidity)},
        {QStringLiteral("oldUid"), static_cast<qint64>(pending.oldUid)},
        {QStringLiteral("appended"), pending.appended},
        {QStringLiteral("uidNext"), static_cast<qint64>(pending.uidNext)},
        {QStringLiteral("size"), pending.size},
        {QStringLiteral("digest"), QString::fromLatin1(pending.digest.toHex())},
    };
    // Written whole or not at all: renamed into place. It is not synced, as
    // one sync per message would cost a run more than its APPENDs do; a
    // killed program's writes stay all the same, and a record lost with the
    // power leaves a message twice on the server, never one lost. A record
    // that cannot be written leaves only what the user is told anyway.
    const QString path = JournalPath(account, pending.mailbox);
    QFile file(path + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(QJsonDocument(record).toJson(QJsonDocument::Compact)) > 0 && file.flush())
        std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData());
}

std::vector<PendingReplacement> KeptPendingReplacements(const ImapAccount& account) {
    std::vector<PendingReplacement> kept;
    const QDir folder(JournalFolder());
    for (const QString& name :
         folder.entryList({AccountPrefix(account) + QLatin1Char('*')}, QDir::Files, QDir::Name)) {
        // One not yet renamed into place was written before its APPEND began.
        std::optional<PendingReplacement> pending;
        if (!name.endsWith(QStringLiteral(".new")))
            pending = ReadRecord(folder.filePath(name));
        if (pending)
            kept.push_back(std::move(*pending));
        else
            QFile::remove(folder.filePath(name));
    }
    return kept;
}

void ForgetPendingReplacement(const ImapAccount& account, const QByteArray& mailbox) {
    QFile::remove(JournalPath(account, mailbox));
}
