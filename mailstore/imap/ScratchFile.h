#pragma once

#include <QString>

// A file for the bytes of one IMAP message while it is worked on: the
// download, or the changed copy before it is appended. It lives in the
// user's cache folder (~/.cache/quillmere/messages, open to the user alone)
// and has no name where the file system allows it, so that a killed program
// leaves no mail behind. Elsewhere it is named as a hidden part, locked while
// it lives, and the next start removes what a killed program left.
class ScratchFile {
public:
    // Throws MailStoreError when no file can be made.
    ScratchFile();
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Open for reading and writing.
    int Handle() const { return m_fd; }
    // Opens this very file anew while it lives: its descriptor under
    // /proc/self/fd, or its hidden name.
    const QString& Path() const { return m_path; }

    // Removes the files that killed programs left, and none that a running
    // one holds; the folder is looked at once in the life of the program.
    static void RemoveLeftovers();

private:
    int m_fd = -1;
    QString m_path;
    QString m_hiddenPath;
};
