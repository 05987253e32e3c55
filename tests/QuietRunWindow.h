#pragma once

#include "processing/BatchRunWindow.h"

#include <QStringList>
#include <functional>

// A run with nobody at the window: it answers with the run options it was
// given, keeps what the run told it, and lets a test act whenever the run
// lets events run.
class QuietRunWindow : public BatchRunWindow {
public:
    qint16 mode = 1;
    QString saveFolder;
    QString folderToManage = QStringLiteral("Store/Work");
    // Saves are logged when a log file is given.
    QString logFile;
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
    qint16 ProcessingMode() const override { return mode; }
    bool DateRangeOn() const override { return false; }
    QDate StartDate() const override { return {}; }
    QDate ThruDate() const override { return {}; }
    QString SaveFolderText() const override { return saveFolder; }
    QString FolderToManageText() const override { return folderToManage; }
    bool LogSavesTicked() const override { return !logFile.isEmpty(); }
    QString LogFile() const override { return logFile; }
    void Tell(const QString& text) override { told << text; }
    void MessageDone(const RunCounts& done) override { counts = done; }
};
