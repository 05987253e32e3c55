#pragma once

#include <QString>
#include <functional>
#include <sys/stat.h>

// The new file of a changed message, written in tmp/ beside the old one (the
// message's parts are still read from the old file), and the steps that put
// it in the old one's place: synced, named in cur/ with the old one's flags
// and a mark of the old one, never over another file, and only then the old
// one removed. The removal needs no sync of its own: were it lost, a listing
// finds the old file beside its marked replacement and removes it then.
// Several replacements of one folder can take each step together, so that
// one sync of cur/ names them all. Each step throws MailStoreError and then
// leaves the old file as it is; a replacement not named goes with its object.
class MaildirReplacement {
public:
    // Writes the new file for the message file oldPath, as it was read
    // (identity), through write, which is given the new file's descriptor and
    // path. The new file has the old one's mode and times; the disk starts on
    // its bytes.
    MaildirReplacement(const QString& oldPath, const struct stat& identity,
                       const std::function<void(int fd, const QString& path)>& write);
    MaildirReplacement(const MaildirReplacement&) = delete;
    MaildirReplacement& operator=(const MaildirReplacement&) = delete;
    ~MaildirReplacement();

    QString Folder() const { return m_folder; }
    // The new file's bytes on disk.
    void Sync();
    // The new file named in cur/ beside the old one, as the old one stands
    // now: where a mail client renamed it (new flags, or from new/ to cur/),
    // under that name's flags. It is on disk with cur/'s sync.
    void Name();
    // Removes the old file; returns where the message lives now.
    QString RemoveOld();

private:
    QString CurrentOldFile() const;

    QString m_folder;
    // The message file as it was read, and as it was found when the new one
    // was named.
    QString m_readPath;
    QString m_oldPath;
    struct stat m_identity;
    QString m_tmpPath;
    int m_fd = -1;
    QString m_newPath;
};
