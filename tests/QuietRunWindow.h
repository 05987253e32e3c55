#pragma once

#include "processing/BatchRunWindow.h"

#include <QStringList>
#include <functional>

// A run with nobody at the window: it answers with the run options it was
// given, keeps what the run told it, and lets a test act whenever the run
// lets events run.
class QuietRunWindow : public BatchRunWindow {
public:
    QuietRunWindow() { options.folder = QStringLiteral("Store/Work"); }

    // Saves all unless a test says otherwise.
    RunOptions options;
    QStringList told;
    RunCounts counts;
    std::function<void(int)> onEvents;
    int eventRuns = 0;

    void ShowCount(const QString&) override {}
    void ShowSubject(const QString&) override {}
    void ShowAttachmentName(const QString&) override {}
    void Repaint() override {}
    void LetEventsRun() override {
        if (onEvents)
            onEvents(++eventRuns);
    }
    bool ProcessingActive() const override { return true; }
    RunOptions Options() const override { return options; }
    void Tell(const QString& text) override { told << text; }
    void MessageDone(const RunCounts& done) override { counts = done; }
};
