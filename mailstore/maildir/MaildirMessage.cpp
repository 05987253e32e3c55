#include "MaildirMessage.h"

#include "MaildirItems.h"
#include "MaildirJournal.h"
#include "MaildirNames.h"
#include "mailstore/CommitSteps.h"
#include "mailstore/DurableFile.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/MimeMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using CommitSteps::Reached;
using CommitSteps::Step;

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool StatOf(const QString& path, struct stat& info) {
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameContent(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The message's file under the name a mail client may have given it since:
// the same base name in cur/ or new/, the same file.
QString RenamedTo(const QString& folder, const QString& oldPath, const struct stat& identity) {
    const QString base = MaildirNames::Base(QFileInfo(oldPath).fileName());
    for (const QString& sub : {QStringLiteral("cur"), QStringLiteral("new")}) {
        const QDir dir(folder + '/' + sub);
        for (const QString& name : dir.entryList({base + QLatin1Char('*')}, QDir::Files)) {
            struct stat info;
            if (MaildirNames::Base(name) == base && StatOf(dir.filePath(name), info) &&
                SameFile(info, identity))
                return dir.filePath(name);
        }
    }
    return {};
}

MailStoreError ChangedMeanwhile(const QString& path) {
    return MailStoreError(
        QStringLiteral("The message %1 was deleted or changed by another program meanwhile; "
                       "it was left as that program left it, and any attachment saved from "
                       "it is kept.")
            .arg(path),
        MailStoreError::Kind::ChangedMeanwhile);
}

// The new file in cur/ under the flags a mail client gave the old one.
QString WithFlagsOf(const QString& folder, const QString& newPath, const QString& oldPath) {
    const QString flags = MaildirNames::Flags(QFileInfo(oldPath).fileName());
    const QString newName = QFileInfo(newPath).fileName();
    if (flags == MaildirNames::Flags(newName))
        return newPath;
    const QString flagged = folder + QStringLiteral("/cur/") + MaildirNames::Base(newName) +
                            QStringLiteral(":2,") + flags;
    // The name is our own unique one; should it be taken all the same, the
    // message keeps the flags it was read with rather than be lost.
    if (!DurableFile::MoveNoReplace(newPath, flagged))
        return newPath;
    DurableFile::SyncDirectory(folder + QStringLiteral("/cur"));
    return flagged;
}

} // namespace

MaildirMessage::MaildirMessage(std::shared_ptr<MaildirItems> items, int index, const QString& path)
    : m_items(std::move(items)), m_index(index), m_path(path), m_message(MimeMessage::Parse(path)) {
    if (!StatOf(path, m_identity))
        throw MailStoreError(
            QStringLiteral("The message %1 is gone: %2").arg(path, SystemError(errno)));
}

QString MaildirMessage::Subject() const {
    return m_message->Subject();
}

void MaildirMessage::SetSubject(const QString& subject) {
    m_message->SetSubject(subject);
}

QDateTime MaildirMessage::ReceivedTime() const {
    const QDateTime received = m_message->ReceivedHeaderTime();
    return received.isValid() ? received : QFileInfo(m_path).lastModified();
}

QString MaildirMessage::SenderName() const {
    return m_message->SenderName();
}

QString MaildirMessage::Body() const {
    return m_message->Body();
}

int MaildirMessage::AttachmentCount() const {
    return m_message->AttachmentCount();
}

std::shared_ptr<Attachment> MaildirMessage::AttachmentAt(int index) {
    return m_message->AttachmentAt(index);
}

// The message's parts are still read from the old file, so the new one is
// written beside it in tmp/, never over it, and checked there.
QString MaildirMessage::WriteToTmp(const QString& folder,
                                   std::shared_ptr<MimeMessage>& readBack) const {
    const QString tmpPath =
        folder + QStringLiteral("/tmp/") +
        MaildirJournal::TmpName(MaildirNames::UniqueName(QFileInfo(m_path).fileName()));
    const QByteArray tmpName = QFile::encodeName(tmpPath);
    Reached(Step::Create, tmpPath);
    const int fd = ::open(tmpName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                          m_identity.st_mode & 07777);
    if (fd < 0)
        throw MailStoreError(
            QStringLiteral("The file %1 cannot be created: %2").arg(tmpPath, SystemError(errno)));
    try {
        Reached(Step::Write, tmpPath);
        readBack = m_message->WriteVerified(fd, tmpPath);
        const struct timespec times[2] = {m_identity.st_atim, m_identity.st_mtim};
        Reached(Step::Sync, tmpPath);
        if (::futimens(fd, times) != 0 || ::fsync(fd) != 0)
            throw MailStoreError(QStringLiteral("The file %1 could not be stored: %2")
                                     .arg(tmpPath, SystemError(errno)));
    } catch (...) {
        ::close(fd);
        ::unlink(tmpName.constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tmpName.constData());
        throw MailStoreError(
            QStringLiteral("The file %1 could not be stored: %2").arg(tmpPath, SystemError(error)));
    }
    return tmpPath;
}

void MaildirMessage::CheckChangeable() const {
    if (!m_message->Ambiguity().isEmpty())
        throw MailStoreError(QStringLiteral("The structure of the message %1 is ambiguous: %2.")
                                 .arg(m_path, m_message->Ambiguity()),
                             MailStoreError::Kind::StructureAmbiguous);
}

// The old file as it stands now: where a mail client renamed it (new flags,
// or moved from new/ to cur/), that name; nothing when it was deleted or
// changed meanwhile, and then the user's change wins.
QString MaildirMessage::CurrentOldFile(const QString& folder) const {
    struct stat now;
    if (StatOf(m_path, now) && SameContent(now, m_identity))
        return m_path;
    const QString renamed = RenamedTo(folder, m_path, m_identity);
    if (!renamed.isEmpty() && StatOf(renamed, now) && SameContent(now, m_identity))
        return renamed;
    return {};
}

void MaildirMessage::Save() {
    if (!m_message->IsChanged())
        return;
    CheckChangeable();
    const QString folder = QFileInfo(m_path).absolutePath().section('/', 0, -2);
    std::shared_ptr<MimeMessage> readBack;
    const QString tmpPath = WriteToTmp(folder, readBack);

    Reached(Step::BeforeReplace, m_path);
    const QString oldPath = CurrentOldFile(folder);
    if (oldPath.isEmpty()) {
        ::unlink(QFile::encodeName(tmpPath).constData());
        throw ChangedMeanwhile(m_path);
    }
    const QString newPath = Commit(folder, tmpPath, oldPath);

    m_path = newPath;
    StatOf(newPath, m_identity);
    m_items->Rebind(m_index, newPath);
    readBack->Moved(newPath);
    m_message = readBack;
}

// Names the new file in cur/ with the old one's flags and a mark of the old
// one, never over another file, and removes the old one once the new name is
// on disk. The removal needs no sync of its own: were it lost, a listing
// finds the old file beside its marked replacement and removes it then.
QString MaildirMessage::Commit(const QString& folder, const QString& tmpPath,
                               const QString& oldPath) {
    const QString flags = MaildirNames::Flags(QFileInfo(oldPath).fileName());
    for (int attempt = 1;; ++attempt) {
        const QString newPath = folder + QStringLiteral("/cur/") +
                                MaildirJournal::ReplacementName(QFileInfo(oldPath).fileName()) +
                                QStringLiteral(":2,") + flags;
        if (!DurableFile::MoveNoReplace(tmpPath, newPath)) {
            const int error = errno;
            // Another file took the name meanwhile: take another one.
            if (error == EEXIST && attempt < 10)
                continue;
            ::unlink(QFile::encodeName(tmpPath).constData());
            throw MailStoreError(QStringLiteral("The message %1 could not be stored: %2")
                                     .arg(newPath, SystemError(error)));
        }
        DurableFile::SyncDirectory(folder + QStringLiteral("/cur"));
        const QString stored = RemoveOld(folder, oldPath, newPath);
        if (stored.isEmpty())
            throw ChangedMeanwhile(m_path);
        return stored;
    }
}

// A mail client may still rename the old file (new flags, or from new/ to
// cur/) or delete it after it was found: the new file then takes the flags
// the client gave and the renamed file goes. After a deletion, or a client
// that keeps renaming, the new file goes instead. Either way the folder
// holds the message once, as the client left it. Returns the new file, or
// nothing when it went.
QString MaildirMessage::RemoveOld(const QString& folder, QString oldPath, QString newPath) const {
    for (int attempt = 1; attempt <= 10 && !oldPath.isEmpty(); ++attempt) {
        Reached(Step::Unlink, oldPath);
        if (::unlink(QFile::encodeName(oldPath).constData()) == 0)
            return newPath;
        if (errno != ENOENT)
            throw MailStoreError(QStringLiteral("The file %1 cannot be removed: %2")
                                     .arg(oldPath, SystemError(errno)));
        oldPath = CurrentOldFile(folder);
        if (!oldPath.isEmpty())
            newPath = WithFlagsOf(folder, newPath, oldPath);
    }
    DurableFile::Remove(newPath);
    DurableFile::SyncDirectory(folder + QStringLiteral("/cur"));
    return {};
}
