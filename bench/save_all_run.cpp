// A save-all run over a folder of 5,000 messages holding 1 GB of
// attachments, as the main window runs it but without a window: prints the
// time of the run and the peak resident memory.
#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"
#include "processing/ProcessAllAttachments.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int Messages = 5000;
constexpr int AttachmentsPerMessage = 2;
constexpr qint64 TotalAttachmentBytes = 1024LL * 1024 * 1024;
constexpr qint64 AttachmentBytes = TotalAttachmentBytes / (Messages * AttachmentsPerMessage);

long PeakRssMegabytes() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A run with nobody watching: the options of a save-all run, no display.
class HeadlessRun : public BatchRunWindow {
public:
    explicit HeadlessRun(QString saveFolder) : m_saveFolder(std::move(saveFolder)) {}
    QString lastCount;

    void ShowCount(const QString& text) override { lastCount = text; }
    void ShowSubject(const QString&) override {}
    void ShowAttachmentName(const QString&) override {}
    void Repaint() override {}
    void LetEventsRun() override {}
    bool ProcessingActive() const override { return true; }
    qint16 ProcessingMode() const override { return 1; }
    bool DateRangeOn() const override { return false; }
    QDate StartDate() const override { return {}; }
    QDate ThruDate() const override { return {}; }
    QString SaveFolderText() const override { return m_saveFolder; }
    QString FolderToManageText() const override { return QStringLiteral("Bench/Inbox"); }
    bool LogSavesTicked() const override { return false; }

private:
    QString m_saveFolder;
};

QByteArray Attachment(quint32& state) {
    QByteArray bytes(AttachmentBytes, Qt::Uninitialized);
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    lines.reserve(encoded.size() + encoded.size() / 76 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + '\n';
    return lines;
}

bool WriteFolder(const QString& root) {
    for (const char* sub : {"cur", "new", "tmp"})
        QDir(root).mkpath(QLatin1String(sub));
    quint32 state = 2026;
    for (int m = 0; m < Messages; ++m) {
        QFile file(root + QStringLiteral("/cur/%1.M%2P1Q%2.bench:2,S").arg(1700000000 + m).arg(m));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("From: Ann Example <ann@example.org>\nTo: bob@example.org\nSubject: Report " +
                   QByteArray::number(m) +
                   "\nDate: Mon, 02 Mar 2026 10:00:00 +0000\nMIME-Version: 1.0\n"
                   "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
                   "Content-Type: text/plain; charset=utf-8\n\nThe figures are attached.\n");
        for (int a = 0; a < AttachmentsPerMessage; ++a) {
            file.write("--b\nContent-Type: application/octet-stream\n"
                       "Content-Disposition: attachment; filename=\"part" +
                       QByteArray::number(a) + ".bin\"\nContent-Transfer-Encoding: base64\n\n");
            file.write(Attachment(state));
        }
        if (file.write("--b--\n") != 6)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir mail;
    QTemporaryDir saved;
    const QString root = mail.filePath(QStringLiteral("Inbox"));
    QElapsedTimer timer;
    timer.start();
    if (!WriteFolder(root)) {
        std::fprintf(stderr, "cannot write the folder under %s\n", qPrintable(root));
        return 1;
    }
    std::printf("generated %d messages, %lld MB of attachments, in %.1f s\n", Messages,
                TotalAttachmentBytes / (1024 * 1024), timer.elapsed() / 1000.0);
    const long rssBeforeRun = PeakRssMegabytes();

    HeadlessRun run(saved.path());
    try {
        timer.restart();
        ProcessAllAttachments(run, OpenMaildirTree(root)->Folders()->Item("Inbox"));
    } catch (const MailStoreError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }
    const double seconds = timer.elapsed() / 1000.0;
    const qsizetype files = QDir(saved.path()).entryList(QDir::Files).size();
    std::printf("save-all run: %.1f s, %lld files written, %s\n", seconds,
                static_cast<long long>(files), qPrintable(run.lastCount));
    std::printf("peak RSS: %ld MB (%ld MB before the run, while generating)\n", PeakRssMegabytes(),
                rssBeforeRun);
    return files == Messages * AttachmentsPerMessage ? 0 : 1;
}
