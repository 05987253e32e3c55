/*
 * Drives the bench. The parent generates a mixed Maildir folder once. Then, for every repetition
 * and each of three jobs (engine, main window, command line), it wipes the working copy and the
 * save folder, copies the pristine folder durably to time the floor, and runs the job in a child
 * process. It checks each job's exit code, count line and saved files. Called with --child, the
 * same program becomes that child and dispatches to the engine or window run. Settings and the
 * runtime directory live in a scratch directory removed at exit, and a table of medians closes the
 * output.
 */
#include "BenchTable.h"

#include "BenchFigures.h"
#include "ChildProcess.h"
#include "FloorCopy.h"
#include "MixedMaildir.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// How a job reaches the method: the engine in a child, the real window in a child, or the separate
// program's command line.
enum class Through { Engine, Window, CommandLine };

struct Job {
    const char* name;
    Through through;
};

// Order of the jobs within each repetition and the row order of the table; samples is indexed the
// same way.
const Job Jobs[] = {{"engine", Through::Engine},
                    {"main window", Through::Window},
                    {"command line", Through::CommandLine}};

// The engine and the window run in a child of this program, which times the
// run alone; the command line is timed whole, start-up included, as a cron
// job takes it.
ChildOutcome RunJob(const Job& job, BenchMethod method, const QString& work, const QString& saved) {
    // Whatever the program prints is replaced by the wall time RunChild measured, e.g. "3.142".
    // The seconds therefore include start-up, and the count part stays empty.
    if (job.through == Through::CommandLine) {
        QStringList arguments{method == BenchMethod::SaveAll ? QStringLiteral("save")
                                                             : QStringLiteral("delete"),
                              QStringLiteral("Bench/Inbox"), QStringLiteral("--maildir"), work};
        // Only save-all gets --to and the save folder.
        if (method == BenchMethod::SaveAll)
            arguments << QStringLiteral("--to") << saved;
        ChildOutcome outcome = RunChild(QStringLiteral(QUILLMERE_PROGRAM), arguments);
        outcome.output = QByteArray::number(outcome.seconds, 'f', 3);
        return outcome;
    }
    // Re-runs this same executable, found through /proc/self/exe. Its argv then holds the program,
    // --child, the kind, the work folder and the save folder: the argc of 5 that BenchMain checks
    // for.
    return RunChild(
        QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
        {QStringLiteral("--child"),
         job.through == Through::Engine ? QStringLiteral("engine") : QStringLiteral("window"), work,
         saved + '/'});
}

// One measurement: the job's time, the time of the durable copy made just before it, and the
// child's peak RSS.
struct Sample {
    double seconds = 0;
    double floorSeconds = 0;
    long peakRssMegabytes = 0;
};

// Counts regular files directly in path; without the Subdirectories flag, QDirIterator does not
// descend into subfolders.
qsizetype FilesUnder(const QString& path) {
    qsizetype files = 0;
    QDirIterator iterator(path, QDir::Files);
    while (iterator.hasNext()) {
        iterator.next();
        ++files;
    }
    return files;
}

// argv[2] to argv[4] are the kind, the store root and the save folder as RunJob passed them. Any
// kind but "engine" goes to the window run, which also takes argc and argv for QApplication.
int ChildMain(int argc, char** argv, BenchMethod method) {
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const QString storeRoot = QString::fromLocal8Bit(argv[3]);
    const QString saveFolder = QString::fromLocal8Bit(argv[4]);
    if (kind == QLatin1String("engine"))
        return RunThroughEngine(method, storeRoot, saveFolder);
    return RunThroughWindow(argc, argv, method, storeRoot, saveFolder);
}

// Where the bench puts its files and what the runs' windows see: settings
// and the instance lock in scratch folders, no display.
void PrepareEnvironment(const QTemporaryDir& scratch) {
    for (const char* sub : {"config", "runtime"})
        QDir(scratch.path()).mkpath(QLatin1String(sub));
    // The runtime directory is made owner-only (0700), the mode a runtime directory is expected to
    // have.
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("runtime"))));
    // Offscreen, so the window job needs no display; turning off qt.qpa logging keeps platform
    // messages out of stderr.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
}

} // namespace

int BenchMain(int argc, char** argv, BenchMethod method) {
    // Child mode: exactly four arguments after the program, the first being --child.
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return ChildMain(argc, argv, method);
    // Defaults are 5000 messages, 1024 MB and one repetition; a repetition count below 1 becomes
    // 1.
    const int messages = argc > 1 ? std::atoi(argv[1]) : 5000;
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 1024;
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const char* methodName = method == BenchMethod::SaveAll ? "save-all" : "delete-all";

    QTemporaryDir scratch;
    PrepareEnvironment(scratch);
    const QString pristine = scratch.filePath(QStringLiteral("pristine/Bench"));
    const QString work = scratch.filePath(QStringLiteral("work/Bench"));
    const QString saved = scratch.filePath(QStringLiteral("saved"));
    QElapsedTimer timer;
    timer.start();
    const std::optional<MixedMaildirContents> contents =
        WriteMixedMaildir(pristine, messages, megabytes * 1024 * 1024);
    if (!contents) {
        std::fprintf(stderr, "cannot write the folder under %s\n", qPrintable(pristine));
        return 1;
    }
    // Gigabytes here are 1 << 30 bytes.
    const double decodedGigabytes = contents->decodedBytes / double(1 << 30);
    std::printf("folder: %d messages, %d with %d attachments, %.2f GB decoded, %.2f GB on disk "
                "(generated in %.1f s)\n",
                contents->messages, contents->messagesWithAttachments, contents->attachments,
                decodedGigabytes, contents->bytesOnDisk / double(1 << 30),
                timer.elapsed() / 1000.0);
    PrintLoad();
    // Count line the engine and window must show. For example, 5000 messages of which 3000 have
    // attachments gives "5000 Messages Found ... 5000 Checked ... 3000 Processed."
    const QString expectedCount =
        QStringLiteral("%1 Messages Found ... %1 Checked ... %2 Processed.")
            .arg(contents->messages)
            .arg(contents->messagesWithAttachments);

    // One list of samples per job, indexed like Jobs.
    QList<QList<Sample>> samples(std::size(Jobs));
    bool allRight = true;
    for (int repetition = 1; repetition <= repetitions; ++repetition) {
        for (std::size_t job = 0; job < std::size(Jobs); ++job) {
            // Each job gets a fresh copy and an empty save folder, so no job sees what an earlier
            // one changed or saved.
            QDir(work).removeRecursively();
            QDir(saved).removeRecursively();
            QDir().mkpath(saved);
            // What the generator or the job before wrote is flushed first, so
            // that no job pays for another's writes.
            ::sync();
            Sample sample;
            // The floor is the time of the durable copy, and that copy is the folder the job then
            // works on.
            timer.restart();
            if (!CopyFolderDurably(pristine, work)) {
                std::fprintf(stderr, "cannot copy the folder to %s\n", qPrintable(work));
                return 1;
            }
            sample.floorSeconds = timer.nsecsElapsed() / 1e9;
            const ChildOutcome outcome = RunJob(Jobs[job], method, work, saved);
            const QString printed = QString::fromLocal8Bit(outcome.output).trimmed();
            // The output reads "<seconds> <count line>". Output that is empty or unparsable gives
            // 0 s and an empty count.
            sample.seconds = printed.section(' ', 0, 0).toDouble();
            sample.peakRssMegabytes = outcome.peakRssMegabytes;
            const QString count = printed.section(' ', 1);
            const qsizetype savedFiles = FilesUnder(saved);
            // A run is right when the child exited with 0 and the count line matches; the count is
            // skipped for the command line, whose output was replaced. The save folder must also
            // hold one file per attachment for save-all and none for delete-all.
            const bool right =
                outcome.exitCode == 0 &&
                (Jobs[job].through == Through::CommandLine || count == expectedCount) &&
                savedFiles == (method == BenchMethod::SaveAll ? contents->attachments : 0);
            allRight = allRight && right;
            std::printf("run %d, %s %s: %.2f s (floor %.2f s), peak RSS %ld MB, %lld files "
                        "saved, \"%s\"%s\n",
                        repetition, methodName, Jobs[job].name, sample.seconds, sample.floorSeconds,
                        sample.peakRssMegabytes, static_cast<long long>(savedFiles),
                        qPrintable(count), right ? "" : "  <-- NOT WHAT WAS EXPECTED");
            std::fflush(stdout);
            samples[job].append(sample);
        }
    }

    std::printf("\n%d messages, %.2f GB decoded, median of %d run(s):\n", contents->messages,
                decodedGigabytes, repetitions);
    std::printf(
        "| job | time | floor | ratio | s per GB | peak RSS |\n|---|---|---|---|---|---|\n");
    for (std::size_t job = 0; job < std::size(Jobs); ++job) {
        QList<double> seconds, floors, ratios;
        long peak = 0;
        for (const Sample& sample : samples[job]) {
            seconds << sample.seconds;
            floors << sample.floorSeconds;
            // Each run's ratio is taken first and the median of those is printed, which need not
            // equal the ratio of the medians.
            ratios << sample.seconds / sample.floorSeconds;
            peak = std::max(peak, sample.peakRssMegabytes);
        }
        // Peak RSS is the largest over the repetitions, not a median.
        std::printf("| %s, %s | %.1f s | %.1f s | %.2fx | %.1f s | %ld MB |\n", methodName,
                    Jobs[job].name, Median(seconds), Median(floors), Median(ratios),
                    Median(seconds) / decodedGigabytes, peak);
    }
    PrintLoad();
    // Exit code 1 if any run in any repetition was wrong.
    return allRight ? 0 : 1;
}
