/*
 * Carries a save-all or delete-all run to the command line through the run window's hooks. The
 * stop handlers are installed when a ConsoleRun is built and removed when it is destroyed. The run
 * calls StartFolder for each folder, then MessageDone after messages and AttachmentSaved or
 * AttachmentsRemoved as it works. These fill per-folder counts and running totals. Finish clears
 * the progress line and prints the summary, or one JSON line per folder. It then picks the exit
 * status from whether a stop was asked or anything was told.
 */
#include "ConsoleRun.h"

#include "Console.h"
#include "ExitStatus.h"
#include "JsonLines.h"
#include "RunFigures.h"

#include <csignal>

namespace {

// The handler only writes this sig_atomic_t flag; the run reads it through ProcessingActive, and
// Finish reads it for the status.
volatile std::sig_atomic_t stopAsked = 0;

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void AskToStop(int) {
    stopAsked = 1;
}

// A terminal line is redrawn at most this often: drawing costs more than a
// small message's run.
constexpr qint64 ProgressIntervalMs = 200;

} // namespace

ConsoleRun::ConsoleRun(const CommandOptions& options) : m_options(options) {
    // Cleared so that a stop asked of an earlier run does not end this one.
    stopAsked = 0;
    // A closed terminal or ssh session sends SIGHUP: a run stops as cleanly
    // as when asked.
    for (const int signal : StopSignals)
        std::signal(signal, AskToStop);
    m_elapsed.start();
}

ConsoleRun::~ConsoleRun() {
    for (const int signal : StopSignals)
        std::signal(signal, SIG_DFL);
}

// Clears a drawn progress line so the message starts at the start of the line; m_told then makes
// Finish return ExitNotAllHandled.
void ConsoleRun::Tell(const QString& text) {
    ShowProgress(false);
    if (ErrorIsTerminal() && m_lastProgress >= 0)
        WriteToTerminal(QStringLiteral("\r\x1b[K"));
    PrintError(m_options.command, text);
    m_told = true;
}

bool ConsoleRun::ProcessingActive() const {
    return stopAsked == 0;
}

void ConsoleRun::AttachmentTaken(const MessageReport& message, const AttachmentReport& attachment) {
    PrintLine(AttachmentJson(message, attachment,
                             attachment.savedPath.isEmpty() ? QStringLiteral("deleted")
                                                            : QStringLiteral("saved")));
}

void ConsoleRun::StartFolder(const QString& path) {
    m_folders.emplace_back(path, RunCounts());
}

void ConsoleRun::MessageDone(const RunCounts& counts) {
    // Takes the run's latest counts for the current folder, so StartFolder must come first, since
    // back() on an empty list is undefined. When checked reaches found, the line is drawn at once,
    // so the last count shows.
    m_folders.back().second = counts;
    ShowProgress(counts.checked == counts.found);
}

void ConsoleRun::AttachmentSaved(const QString&, qint64 size) {
    ++m_saved;
    m_savedBytes += size;
}

void ConsoleRun::AttachmentsRemoved(int count, qint64 bytes) {
    m_removed += count;
    m_removedBytes += bytes;
}

void ConsoleRun::ShowProgress(bool now) {
    if (!ErrorIsTerminal())
        return;
    const qint64 elapsed = m_elapsed.elapsed();
    // Redraws at most every 200 ms: drawn at 1000 ms, a call at 1150 ms is skipped and one at 1200
    // ms draws. The first call always draws, since m_lastProgress starts at -1.
    if (!now && m_lastProgress >= 0 && elapsed - m_lastProgress < ProgressIntervalMs)
        return;
    m_lastProgress = elapsed;
    const bool saving = m_options.run.method == RunMethod::SaveAll;
    // Shows the bytes that the run's method counts: saved bytes for save-all, removed bytes
    // otherwise.
    const qint64 bytes = saving ? m_savedBytes : m_removedBytes;
    const RunCounts& counts = m_folders.back().second;
    WriteToTerminal(QStringLiteral("\r\x1b[K%1/%2 messages  %3  %4 attachments  %5  %6/s")
                        .arg(counts.checked)
                        .arg(counts.found)
                        .arg(Megabytes(bytes))
                        .arg(saving ? m_saved : m_removed)
                        .arg(Duration(elapsed), Megabytes(RatePerSecond(bytes, elapsed))));
}

void ConsoleRun::PrintSummary(const RunCounts& total, qint64 elapsed) const {
    for (const auto& [path, counts] : m_folders) {
        PrintLine(QStringLiteral("%1: %2 of %3 messages checked, %4 changed")
                      .arg(path)
                      .arg(counts.checked)
                      .arg(counts.found)
                      .arg(counts.changed));
    }
    // A total line is added only when more than one folder was walked.
    if (m_folders.size() > 1)
        PrintLine(QStringLiteral("%1 folders: %2 of %3 messages checked, %4 changed")
                      .arg(m_folders.size())
                      .arg(total.checked)
                      .arg(total.found)
                      .arg(total.changed));
    if (m_options.run.method == RunMethod::SaveAll)
        PrintLine(QStringLiteral("%1 attachments saved (%2), %3 removed from their messages (%4)")
                      .arg(m_saved)
                      .arg(Megabytes(m_savedBytes))
                      .arg(m_removed)
                      .arg(Megabytes(m_removedBytes)));
    else
        PrintLine(QStringLiteral("%1 attachments deleted (%2)")
                      .arg(m_removed)
                      .arg(Megabytes(m_removedBytes)));
    for (const QString& line : total.LeftAloneLines())
        PrintLine(line);
    PrintLine(QStringLiteral("time %1").arg(Duration(elapsed)));
}

int ConsoleRun::Finish() {
    if (ErrorIsTerminal() && m_lastProgress >= 0)
        WriteToTerminal(QStringLiteral("\r\x1b[K"));
    const qint64 elapsed = m_elapsed.elapsed();
    RunCounts total;
    for (const auto& [path, counts] : m_folders)
        total.Add(counts);
    if (m_options.json) {
        for (const auto& [path, counts] : m_folders)
            PrintLine(FolderJson(path, counts));
    } else {
        PrintSummary(total, elapsed);
    }
    // A stop outranks everything: the status is ExitNotAllHandled even when nothing was told.
    if (stopAsked) {
        PrintError(m_options.command, QStringLiteral("stopped when asked, after %1 of %2 messages")
                                          .arg(total.checked)
                                          .arg(total.found));
        return ExitNotAllHandled;
    }
    return m_told ? ExitNotAllHandled : ExitDone;
}
