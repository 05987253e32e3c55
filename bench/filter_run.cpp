// A save-all run whose filter takes about one attachment in twenty, beside
// listing the same folder: a filter is worth its name only when the run
// costs, per message checked, about what looking at the folder costs.
#include "BenchFigures.h"
#include "ChildProcess.h"
#include "FloorCopy.h"
#include "MixedMaildir.h"

#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString FolderPath = QStringLiteral("Bench/Inbox");

// The program path is the QUILLMERE_PROGRAM macro, fixed when this file is compiled.
ChildOutcome Quillmere(const QStringList& arguments) {
    return RunChild(QStringLiteral(QUILLMERE_PROGRAM), arguments);
}

// The size that about one attachment in twenty reaches, from a listing.
qint64 TopTwentiethSize(const QByteArray& listing) {
    QList<qint64> sizes;
    for (const QByteArray& line : listing.split('\n')) {
        if (!line.isEmpty())
            sizes << line.split('\t').value(1).toLongLong();
    }
    if (sizes.isEmpty())
        return 0;
    std::sort(sizes.begin(), sizes.end());
    // Counted down from the largest: with 400 sizes, 400 / 20 = 20, so the threshold is the size
    // at index 379 and 20 sizes lie above it. With fewer than 20 sizes it is the largest, and a
    // larger-than filter may then take nothing.
    return sizes[sizes.size() - 1 - sizes.size() / 20];
}

} // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 2000;
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 400;
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    QTemporaryDir scratch;
    // The children inherit this, so their cache lives under scratch and each benchmark starts
    // without the user's cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    const QString pristine = scratch.filePath(QStringLiteral("pristine/Bench"));
    const QString work = scratch.filePath(QStringLiteral("work/Bench"));
    const QString saved = scratch.filePath(QStringLiteral("saved"));
    const std::optional<MixedMaildirContents> contents =
        WriteMixedMaildir(pristine, messages, megabytes * 1024 * 1024);
    if (!contents || !CopyFolderDurably(pristine, work)) {
        std::fprintf(stderr, "cannot write the folder under %s\n", qPrintable(scratch.path()));
        return 1;
    }
    // This listing is not timed. It only supplies the sizes the threshold is taken from.
    const ChildOutcome first =
        Quillmere({QStringLiteral("list"), FolderPath, QStringLiteral("--maildir"), work});
    const qint64 threshold = TopTwentiethSize(first.output);
    std::printf("folder: %d messages, %d attachments; filter --larger-than %lld\n",
                contents->messages, contents->attachments, static_cast<long long>(threshold));
    PrintLoad();

    QList<double> listing, filtered, ratios;
    // A threshold of 0 means the listing gave no sizes, and the run is marked as not what was
    // expected.
    bool allRight = first.exitCode == 0 && threshold > 0;
    for (int repetition = 1; repetition <= repetitions; ++repetition) {
        // A save run changes the working folder, so each repetition starts from a fresh copy of
        // the pristine folder and an empty save folder.
        QDir(work).removeRecursively();
        QDir(saved).removeRecursively();
        QDir().mkpath(saved);
        if (!CopyFolderDurably(pristine, work))
            return 1;
        ::sync();
        const ChildOutcome list =
            Quillmere({QStringLiteral("list"), FolderPath, QStringLiteral("--maildir"), work});
        const ChildOutcome run =
            Quillmere({QStringLiteral("save"), FolderPath, QStringLiteral("--maildir"), work,
                       QStringLiteral("--to"), saved, QStringLiteral("--larger-than"),
                       QString::number(threshold)});
        const qsizetype taken = QDir(saved).entryList(QDir::Files).size();
        // Files were saved, but fewer than one attachment in ten: with 2,000 attachments, 100
        // files passes (1,000 < 2,000) and 250 fails (2,500).
        const bool right = list.exitCode == 0 && run.exitCode == 0 && taken > 0 &&
                           taken * 10 < contents->attachments;
        allRight = allRight && right;
        // Seconds per message times 1e6 gives microseconds: 0.5 s over 2,000 messages is 250 us.
        const double perList = list.seconds / contents->messages * 1e6;
        const double perRun = run.seconds / contents->messages * 1e6;
        listing << perList;
        filtered << perRun;
        // The ratio is taken within each repetition, and its median is printed, not the ratio of
        // the two medians.
        ratios << run.seconds / list.seconds;
        std::printf("run %d: list %.2f s, filtered save %.2f s (%lld files), %.0f vs %.0f us per "
                    "message%s\n",
                    repetition, list.seconds, run.seconds, static_cast<long long>(taken), perList,
                    perRun, right ? "" : "  <-- NOT WHAT WAS EXPECTED");
        std::fflush(stdout);
    }
    std::printf("\nmedian of %d run(s), per message checked:\n"
                "| job | us per message | ratio to listing |\n|---|---|---|\n"
                "| list | %.0f | 1.00x |\n| save-all, 5%% by size | %.0f | %.2fx |\n",
                repetitions, Median(listing), Median(filtered), Median(ratios));
    PrintLoad();
    // One repetition off, or a bad first listing, makes the exit status 1.
    return allRight ? 0 : 1;
}
