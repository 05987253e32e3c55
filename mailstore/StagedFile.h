#pragma once

#include "DecodedContent.h"

#include <QString>

// A file written whole and handed to the disk's writeback, but not yet synced
// and without its name. Several such files synced one after the other cost
// about one journal commit, where writing and syncing each in turn costs one
// apiece. Dropped before Land, it is gone without a trace, also after a
// crash; a reader never sees a part of it under its name.
class StagedFile {
public:
    // Writes everything write hands to sink into a new file for path. Throws
    // MailStoreError naming path when path exists, when the file cannot be
    // made or written, and when write returns false (its source cannot be
    // read).
    StagedFile(const QString& path, const std::function<bool(const ByteSink& sink)>& write);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    const QString& Path() const { return m_path; }
    qint64 Size() const { return m_size; }
    // Syncs the file and only then gives it its name, never over another
    // file. The name is on disk once its folder is synced, which the caller
    // does once for all the files it lands there. Throws MailStoreError.
    void Land();
    // Called by Land once the file has its name, in the thread that lands it.
    void SetLanded(std::function<void()> landed) { m_landed = std::move(landed); }

private:
    void Close();

    QString m_path;
    int m_fd = -1;
    // Where the file system cannot make a file without a name, the hidden
    // name it has meanwhile.
    QString m_hiddenPath;
    qint64 m_size = 0;
    std::function<void()> m_landed;
};
