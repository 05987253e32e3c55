// Save-all and delete-all through the run engine over one message of 1, 100,
// 1,000 and 100,000 small attachments, against the floor of copying the same
// message file durably: the cost of a message must grow with its bytes, so
// its seconds per MB stay flat however many parts carry them. Save-all also
// writes one file per part, so it is set beside a second floor too: writing
// as many files of the parts' size, each flushed to disk.
//   parts_run [largest [repetitions]]
// runs the part counts up to `largest` (default 100000; a count that is not in
// the list is run as well), each method `repetitions` times (default 1) on a
// fresh copy, and prints a table of medians.
#include "BenchFigures.h"
#include "BenchRuns.h"
#include "ChildProcess.h"
#include "FloorCopy.h"
#include "PartsMessage.h"

#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/maildir/MaildirFolder.h"
#include "mailstore/maildir/MaildirTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const BenchMethod Methods[] = {BenchMethod::SaveAll, BenchMethod::DeleteAll};

const char* MethodName(BenchMethod method) {
    return method == BenchMethod::SaveAll ? "save-all" : "delete-all";
}

QList<int> PartCounts(int largest) {
    QList<int> counts;
    for (int count : {1, 100, 1000, 100000}) {
        if (count <= largest)
            counts << count;
    }
    if (!counts.contains(largest))
        counts << largest;
    return counts;
}

// What is left of the message after a run: its attachments, -1 when it
// cannot be read or is not there exactly once.
int AttachmentsLeft(const QString& storeRoot) {
    try {
        const auto items =
            OpenMaildirTree(storeRoot)->Folders()->Item(QStringLiteral("Inbox"))->Items();
        return items->Count() == 1 ? items->Item(1)->AttachmentCount() : -1;
    } catch (const MailStoreError&) {
        return -1;
    }
}

struct Sample {
    double seconds = 0;
    double floorSeconds = 0;
    double filesFloorSeconds = 0;
    long peakRssMegabytes = 0;
};

struct Row {
    int parts = 0;
    double megabytes = 0;
    BenchMethod method = BenchMethod::SaveAll;
    QList<Sample> samples;
};

// A fresh copy of the message, durably written (the floor), then the run over
// it in a child process that times the run alone. Nothing counts unless the
// message lost exactly its attachments and save-all left one file for each.
std::optional<Sample> Measure(BenchMethod method, int parts, const QString& pristine,
                              const QString& work, const QString& saved) {
    QDir(work).removeRecursively();
    QDir(saved).removeRecursively();
    ::sync();
    Sample sample;
    QElapsedTimer timer;
    if (method == BenchMethod::SaveAll) {
        timer.start();
        if (!WriteFilesDurably(saved, parts, PartBytes)) {
            std::fprintf(stderr, "cannot write files to %s\n", qPrintable(saved));
            return std::nullopt;
        }
        sample.filesFloorSeconds = timer.nsecsElapsed() / 1e9;
        QDir(saved).removeRecursively();
        ::sync();
    }
    QDir().mkpath(saved);
    timer.start();
    if (!CopyFolderDurably(pristine, work)) {
        std::fprintf(stderr, "cannot copy the message to %s\n", qPrintable(work));
        return std::nullopt;
    }
    sample.floorSeconds = timer.nsecsElapsed() / 1e9;
    const ChildOutcome outcome = RunChild(
        QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
        {QStringLiteral("--child"), QString::number(static_cast<int>(method)), work, saved + '/'});
    const QString printed = QString::fromLocal8Bit(outcome.output).trimmed();
    sample.seconds = printed.section(' ', 0, 0).toDouble();
    sample.peakRssMegabytes = outcome.peakRssMegabytes;
    const qsizetype savedFiles = QDir(saved).entryList(QDir::Files | QDir::Hidden).size();
    const bool right = outcome.exitCode == 0 &&
                       printed.section(' ', 1) ==
                           QLatin1String("1 Messages Found ... 1 Checked ... 1 Processed.") &&
                       savedFiles == (method == BenchMethod::SaveAll ? parts : 0) &&
                       AttachmentsLeft(work) == 0;
    std::printf("%d parts, %s: %.3f s (floor %.3f s), peak RSS %ld MB, %lld files saved%s\n", parts,
                MethodName(method), sample.seconds, sample.floorSeconds, sample.peakRssMegabytes,
                static_cast<long long>(savedFiles), right ? "" : "  <-- NOT WHAT WAS EXPECTED");
    std::fflush(stdout);
    if (!right)
        return std::nullopt;
    return sample;
}

void PrintTable(const QList<Row>& rows, int repetitions) {
    std::printf("\nmedian of %d run(s); the floor copies the same message file with an fsync, "
                "the files floor writes one %d-byte file per part with an fsync each:\n",
                repetitions, PartBytes);
    std::printf("| parts | MB | method | time | s per MB | floor | ratio to floor | files floor | "
                "ratio to files floor | peak RSS |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        QList<double> seconds, floors, ratios, filesFloors, filesRatios;
        long peak = 0;
        for (const Sample& sample : row.samples) {
            seconds << sample.seconds;
            floors << sample.floorSeconds;
            ratios << sample.seconds / sample.floorSeconds;
            filesFloors << sample.filesFloorSeconds;
            filesRatios << sample.seconds / sample.filesFloorSeconds;
            peak = std::max(peak, sample.peakRssMegabytes);
        }
        const QString files = row.method == BenchMethod::SaveAll
                                  ? QStringLiteral("%1 s | %2x")
                                        .arg(Median(filesFloors), 0, 'f', 3)
                                        .arg(Median(filesRatios), 0, 'f', 2)
                                  : QStringLiteral("- | -");
        std::printf("| %d | %.3f | %s | %.3f s | %.3f s | %.3f s | %.1fx | %s | %ld MB |\n",
                    row.parts, row.megabytes, MethodName(row.method), Median(seconds),
                    Median(seconds) / row.megabytes, Median(floors), Median(ratios),
                    qPrintable(files), peak);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return RunThroughEngine(static_cast<BenchMethod>(std::atoi(argv[2])),
                                QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    const int largest = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    QTemporaryDir scratch;
    const QString pristine = scratch.filePath(QStringLiteral("pristine/Bench"));
    const QString work = scratch.filePath(QStringLiteral("work/Bench"));
    const QString saved = scratch.filePath(QStringLiteral("saved"));
    PrintLoad();
    QList<Row> rows;
    bool allRight = true;
    for (int parts : PartCounts(largest)) {
        QDir(pristine).removeRecursively();
        for (const char* sub : {"cur", "new", "tmp"})
            QDir(pristine).mkpath(QLatin1String(sub));
        const qint64 bytes =
            WritePartsMessage(pristine + QStringLiteral("/cur/1700000000.M1P1Q1.bench:2,S"), parts);
        if (bytes < 0) {
            std::fprintf(stderr, "cannot write the message under %s\n", qPrintable(pristine));
            return 1;
        }
        for (BenchMethod method : Methods) {
            Row row{parts, bytes / double(1 << 20), method, {}};
            for (int repetition = 0; repetition < repetitions; ++repetition) {
                const std::optional<Sample> sample = Measure(method, parts, pristine, work, saved);
                allRight = allRight && sample.has_value();
                if (sample)
                    row.samples << *sample;
            }
            if (!row.samples.isEmpty())
                rows << row;
        }
    }
    PrintTable(rows, repetitions);
    PrintLoad();
    return allRight ? 0 : 1;
}
