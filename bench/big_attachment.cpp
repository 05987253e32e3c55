// Lists, saves and removes a 500 MB attachment through the Maildir store and
// prints the time and the peak resident memory after each step: the store
// must stream the part from the file, never copy it into memory.
#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr qint64 AttachmentBytes = 500LL * 1024 * 1024;

long PeakRssMegabytes() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the peak of
    // the whole process so far, so a step that uses less than an earlier one shows the earlier
    // figure.
    return usage.ru_maxrss / 1024;
}

void Report(const char* step, QElapsedTimer& timer) {
    std::printf("%-28s %8.2f s   peak RSS %5ld MB\n", step, timer.elapsed() / 1000.0,
                PeakRssMegabytes());
    std::fflush(stdout);
    // Restarting the timer makes each report time only its own step.
    timer.restart();
}

// Written line by line so that making the message does not itself need
// the attachment in memory.
bool WriteBigMessage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("From: Ann Example <ann@example.org>\nTo: bob@example.org\n"
               "Subject: big attachment\nDate: Mon, 02 Mar 2026 10:00:00 +0000\n"
               "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
               "--b\nContent-Type: text/plain; charset=utf-8\n\nThe body.\n"
               "--b\nContent-Type: application/octet-stream; name=\"big.bin\"\n"
               "Content-Disposition: attachment; filename=\"big.bin\"\n"
               "Content-Transfer-Encoding: base64\n\n");
    // 57,000 is a multiple of 57, and 57 bytes encode to exactly 76 base64 characters, so each
    // full chunk becomes 1,000 whole lines with no padding, and the chunks join into one
    // continuous base64 body.
    QByteArray chunk(57 * 1000, Qt::Uninitialized);
    quint32 state = 12345;
    // 500 MiB is 524,288,000 bytes: 9,198 full chunks of 57,000 and then a last chunk trimmed to
    // 2,000 bytes. Only that last chunk can end in padding.
    for (qint64 written = 0; written < AttachmentBytes; written += chunk.size()) {
        for (char& byte : chunk) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(state >> 24);
        }
        const QByteArray encoded =
            chunk.left(qMin<qint64>(chunk.size(), AttachmentBytes - written)).toBase64();
        QByteArray lines;
        for (qsizetype at = 0; at < encoded.size(); at += 76)
            lines += encoded.mid(at, 76) + '\n';
        if (file.write(lines) != lines.size())
            return false;
    }
    // Six is the length of the closing boundary line.
    return file.write("--b--\n") == 6 && file.flush();
}

} // namespace

int main() {
    QTemporaryDir root;
    for (const char* sub : {"cur", "new", "tmp"})
        QDir(root.path()).mkpath(QLatin1String(sub));
    // Placed under cur with the S flag, so the store reads it as a message already seen.
    const QString message = root.filePath(QStringLiteral("cur/1700000000.M1P1Q1.bench:2,S"));
    QElapsedTimer timer;
    timer.start();
    if (!WriteBigMessage(message)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(message));
        return 1;
    }
    std::printf("message file: %lld MB\n", QFileInfo(message).size() / (1024 * 1024));
    Report("generate", timer);

    try {
        // Any store failure from here to the end is thrown as MailStoreError and ends the program
        // with status 1.
        const auto items = OpenMaildirTree(root.path())->Folders()->Item("Inbox")->Items();
        const auto item = items->Item(1);
        const auto attachment = item->AttachmentAt(1);
        std::printf("Count %d, FileName %s, Size %lld\n", item->AttachmentCount(),
                    qPrintable(attachment->FileName()), attachment->Size());
        Report("list (Count, FileName, Size)", timer);

        QTemporaryDir out;
        attachment->SaveAsFile(out.filePath(QStringLiteral("big.bin")));
        Report("SaveAsFile", timer);

        attachment->Delete();
        item->SetSubject(item->Subject());
        item->Save();
        Report("Delete + Save", timer);
        // The folder holds only this one message, so the first file in cur is the rewritten
        // message, whatever name Save gave it.
        std::printf(
            "rewritten message: %lld bytes\n",
            QFileInfo(QDir(root.filePath(QStringLiteral("cur"))).entryInfoList(QDir::Files).first())
                .size());
    } catch (const MailStoreError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }
    return 0;
}
