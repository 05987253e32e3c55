#include "MaildirItems.h"

#include "MaildirBatch.h"
#include "MaildirJournal.h"
#include "MaildirMessage.h"
#include "mailstore/MailStoreError.h"

#include <QDirIterator>
#include <QFile>
#include <algorithm>

namespace {

// Sorting the names alone, not "cur/" and "new/" in front of them, keeps
// delivery order across the two directories.
bool ByFileName(const QByteArray& a, const QByteArray& b) {
    constexpr int SubLength = 4;
    const QByteArrayView nameA = QByteArrayView(a).sliced(SubLength);
    const QByteArrayView nameB = QByteArrayView(b).sliced(SubLength);
    return nameA != nameB ? nameA < nameB : a < b;
}

} // namespace

MaildirItems::MaildirItems(const QString& folderPath, Recovery recovery)
    : m_folderPath(folderPath) {
    if (folderPath.isEmpty())
        return;
    for (const char* sub : {"new", "cur"}) {
        const QByteArray prefix = QByteArray(sub) + '/';
        // The iterator reads names (and their types) from the directory itself,
        // without a stat or a file info kept per message.
        QDirIterator names(folderPath + '/' + QLatin1String(sub), QDir::Files);
        while (names.hasNext())
            m_files.append(prefix + QFile::encodeName(names.nextFileInfo().fileName()));
    }
    // A message that a crash left beside its replacement is listed once, as
    // the replacement, also by a listing that changes nothing.
    const QList<QByteArray> superseded = MaildirJournal::Superseded(m_files);
    if (recovery == Recovery::Finish)
        MaildirJournal::Recover(folderPath, superseded);
    for (const QByteArray& file : superseded)
        m_files.removeOne(file);
    std::sort(m_files.begin(), m_files.end(), ByFileName);
}

int MaildirItems::Count() const {
    return static_cast<int>(m_files.size());
}

std::unique_ptr<SafeMailItem> MaildirItems::Item(int index) {
    if (index < 1 || index > Count())
        throw MailStoreError(QStringLiteral("There is no message number %1.").arg(index));
    return std::make_unique<MaildirMessage>(
        shared_from_this(), index, m_folderPath + '/' + QFile::decodeName(m_files[index - 1]),
        m_batch.lock());
}

std::shared_ptr<StoreBatch> MaildirItems::OpenBatch() {
    auto batch = std::make_shared<MaildirBatch>();
    m_batch = batch;
    return batch;
}

void MaildirItems::Rebind(int index, const QString& path) {
    m_files[index - 1] = QFile::encodeName(path.section('/', -2));
}
