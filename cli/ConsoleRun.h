#pragma once

#include "CommandOptions.h"
#include "processing/BatchRunWindow.h"

#include <QElapsedTimer>
#include <utility>
#include <vector>

// A save-all or delete-all run seen from the command line: the options come
// from the command, what the run tells goes to standard error, and on a
// terminal one line shows how far it has come. A stop asked for by SIGINT,
// SIGTERM or SIGHUP ends the run after the message under work, as the
// window's cancel button does.
class ConsoleRun : public BatchRunWindow {
public:
    explicit ConsoleRun(const CommandOptions& options);
    ~ConsoleRun() override;

    void ShowCount(const QString&) override {}
    void ShowSubject(const QString&) override {}
    void ShowAttachmentName(const QString&) override {}
    void Repaint() override {}
    void LetEventsRun() override {}
    void Tell(const QString& text) override;

    bool ProcessingActive() const override;
    RunOptions Options() const override { return m_options.run; }

    void MessageDone(const RunCounts& counts) override;
    void AttachmentSaved(const QString& path, qint64 size) override;
    void AttachmentsRemoved(int count, qint64 bytes) override;
    bool CountsBytes() const override { return true; }

    bool ReportsAttachments() const override { return m_options.json; }
    void AttachmentTaken(const MessageReport& message, const AttachmentReport& attachment) override;

    // From now on the run's counts are those of this folder of the tree.
    void StartFolder(const QString& path);

    // Clears the progress line and prints what the run did; the exit status.
    int Finish();

private:
    void ShowProgress(bool now);
    void PrintSummary(const RunCounts& total, qint64 elapsed) const;

    const CommandOptions& m_options;
    QElapsedTimer m_elapsed;
    qint64 m_lastProgress = -1;
    // Each folder walked and its counts, in the order they were walked.
    std::vector<std::pair<QString, RunCounts>> m_folders;
    int m_saved = 0;
    qint64 m_savedBytes = 0;
    int m_removed = 0;
    qint64 m_removedBytes = 0;
    bool m_told = false;
};
