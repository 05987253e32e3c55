/*
 * Runs one delete-all or save-all pass over the bench folder, either straight through the
 * processing engine or through the real main window, and prints its time and final count line.
 * Both paths first install a message-box handler that answers Yes to every Yes/No question. The
 * engine path hands ProcessAllAttachments a HeadlessRun, which supplies the run options and keeps
 * the last non-empty count text. The window path fills the window's controls and clicks its
 * button. Each timer starts just before the work, so building the application or window is not
 * counted, while opening the store on the engine path is.
 */
#include "BenchRuns.h"

#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "mailstore/StoreOptions.h"
#include "processing/BatchRunWindow.h"
#include "processing/ProcessAllAttachments.h"
#include "shell/DesktopSeams.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>

namespace {

const QString FolderPath = QStringLiteral("Bench/Inbox");

// Text of the usual closing report; among boxes that ask no question, it alone is kept off stderr.
const QString AllChecked = QStringLiteral("All eMails have been checked!");

// Nobody reads the messages of a bench run: every question is answered Yes,
// and any report but the usual last one goes to stderr.
void AnswerEveryQuestion() {
    SetMsgBoxHandler([](const MsgBoxRequest& request) {
        if (request.buttons != MsgButtons::YesNo && request.text != AllChecked)
            std::fprintf(stderr, "shown: %s\n", qPrintable(request.text));
        // Yes/No questions get Yes; every other box is acknowledged with Ok.
        return request.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    });
}

// A run with nobody watching: the options of a run without a date range or
// a log, no display.
class HeadlessRun : public BatchRunWindow {
public:
    HeadlessRun(BenchMethod method, QString saveFolder)
        : m_method(method), m_saveFolder(std::move(saveFolder)) {}
    // Latest non-empty count text shown during the run, which Report prints; empty texts are
    // ignored, so it keeps the last real count.
    QString lastCount;

    void ShowCount(const QString& text) override {
        if (!text.isEmpty())
            lastCount = text;
    }
    void ShowSubject(const QString&) override {}
    void ShowAttachmentName(const QString&) override {}
    void Repaint() override {}
    void LetEventsRun() override {}
    bool ProcessingActive() const override { return true; }
    RunOptions Options() const override {
        RunOptions options;
        // A plain cast, relying on BenchMethod using the same numbers as RunMethod.
        options.method = static_cast<RunMethod>(m_method);
        options.folder = FolderPath;
        options.saveFolder = m_saveFolder;
        return options;
    }
    void Tell(const QString& text) override {
        std::fprintf(stderr, "shown: %s\n", qPrintable(text));
    }

private:
    BenchMethod m_method;
    QString m_saveFolder;
};

int Report(const QElapsedTimer& timer, const QString& countLine) {
    // Seconds with three decimals from the nanosecond count (12345678901 ns prints 12.346), then
    // the count line; the exit code is 0.
    std::printf("%.3f %s\n", timer.nsecsElapsed() / 1e9, qPrintable(countLine));
    return 0;
}

} // namespace

int RunThroughEngine(BenchMethod method, const QString& storeRoot, const QString& saveFolder) {
    AnswerEveryQuestion();
    HeadlessRun run(method, saveFolder);
    QElapsedTimer timer;
    try {
        timer.start();
        // Opening the store falls inside the timed span.
        const auto space = OpenNamespace(StoreOptions{{storeRoot}});
        // Walks to the folder Bench and then its Inbox, the folder FolderPath names for the window
        // run.
        ProcessAllAttachments(run, space->Folders()
                                       ->Item(QStringLiteral("Bench"))
                                       ->Folders()
                                       ->Item(QStringLiteral("Inbox")));
    } catch (const MailStoreError& error) {
        // A store failure ends the run with exit code 1 and nothing on stdout, so the table
        // records 0 s and marks the run as wrong.
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }
    return Report(timer, run.lastCount);
}

int RunThroughWindow(int argc, char** argv, BenchMethod method, const QString& storeRoot,
                     const QString& saveFolder) {
    QApplication app(argc, argv);
    AnswerEveryQuestion();
    // The window gets a function that opens the store when called, not a store that is already
    // open.
    frmMain window([storeRoot] { return OpenNamespace(StoreOptions{{storeRoot}}); });
    SetDialogParent(&window);
    if (!window.Form_Load())
        return 1;
    window.show();
    // Lets the shown window handle its pending events before its controls are filled in.
    QApplication::processEvents();
    window.txtFolderToManage->setEditText(FolderPath);
    window.txtSaveFolder->setEditText(saveFolder);
    // optActions is indexed by the method's number, the same numbering as BenchMethod.
    window.optActions[static_cast<int>(method)]->setChecked(true);
    QElapsedTimer timer;
    timer.start();
    // Only the click is timed; the count label is read as soon as the click returns.
    window.cmdActivate->click();
    return Report(timer, window.lblCount->text());
}
