#include "MaildirItems.h"

#include "MaildirBatch.h"
#include "MaildirJournal.h"
#include "MaildirMessage.h"
#include "mailstore/MailStoreError.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <algorithm>

namespace {

constexpr qsizetype SubLength = 4; // "cur/" or "new/"

} // namespace

MaildirItems::MaildirItems(const QString& folderPath, Recovery recovery)
    : m_folderPath(folderPath) {
    if (folderPath.isEmpty())
        return;
    for (const char* sub : {"new", "cur"}) {
        // The iterator reads names (and their types) from the directory itself,
        // without a stat or a file info kept per message.
        QDirIterator names(folderPath + '/' + QLatin1String(sub), QDir::Files);
        while (names.hasNext())
            m_starts.append(Append(
                QFile::encodeName(QLatin1String(sub) + '/' + names.nextFileInfo().fileName())));
    }
    // A message that a crash left beside its replacement is listed once, as
    // the replacement, also by a listing that changes nothing.
    QList<QByteArrayView> files;
    files.reserve(m_starts.size());
    for (const qsizetype start : std::as_const(m_starts))
        files.append(File(start));
    const QList<QByteArray> superseded = MaildirJournal::Superseded(files);
    if (recovery == Recovery::Finish)
        MaildirJournal::Recover(folderPath, superseded);
    if (!superseded.isEmpty()) {
        const QSet<QByteArrayView> gone(superseded.begin(), superseded.end());
        m_starts.removeIf([&](qsizetype start) { return gone.contains(File(start)); });
    }
    // Sorting the names alone, not "cur/" and "new/" in front of them, keeps
    // delivery order across the two directories.
    std::sort(m_starts.begin(), m_starts.end(), [this](qsizetype a, qsizetype b) {
        const QByteArrayView fileA = File(a);
        const QByteArrayView fileB = File(b);
        const QByteArrayView nameA = fileA.sliced(SubLength);
        const QByteArrayView nameB = fileB.sliced(SubLength);
        return nameA != nameB ? nameA < nameB : fileA < fileB;
    });
}

int MaildirItems::Count() const {
    return static_cast<int>(m_starts.size());
}

std::unique_ptr<SafeMailItem> MaildirItems::Item(int index) {
    if (index < 1 || index > Count())
        throw MailStoreError(QStringLiteral("There is no message number %1.").arg(index));
    return std::make_unique<MaildirMessage>(
        shared_from_this(), index,
        m_folderPath + '/' + QFile::decodeName(m_names.constData() + m_starts[index - 1]),
        m_batch.lock());
}

std::shared_ptr<StoreBatch> MaildirItems::OpenBatch() {
    auto batch = std::make_shared<MaildirBatch>();
    m_batch = batch;
    return batch;
}

void MaildirItems::Rebind(int index, const QString& path) {
    m_starts[index - 1] = Append(QFile::encodeName(path.section('/', -2)));
}

qsizetype MaildirItems::Append(QByteArrayView file) {
    const qsizetype start = m_names.size();
    const qsizetype size = start + file.size() + 1;
    // Grown by reserve, the buffer goes through realloc, which remaps a large
    // one instead of copying it; grown by append, it is copied into a new one,
    // and the last growth of a big folder's run would hold both for a moment:
    // megabytes more at the run's peak.
    if (size > m_names.capacity())
        m_names.reserve(std::max(size, 2 * m_names.capacity()));
    m_names.append(file).append('\0');
    return start;
}

QByteArrayView MaildirItems::File(qsizetype start) const {
    return QByteArrayView(m_names.constData() + start);
}
