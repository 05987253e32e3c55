/*
 * Drives the main window through its Activate button against a fresh maildir fixture for each
 * test. It checks, in order, every message box raised, the attachments left in Store/Work, the
 * folder history setting and the window's state afterwards. A box handler installed once records
 * each box's text, marks a mismatch between icon and button set, and answers questions with
 * m_answer. Settings and runtime files live in temporary folders named through XDG variables.
 * CommitSteps hooks and EventSpy watch a run from inside, while single-shot timers queue clicks
 * that fire only when the run lets events run.
 */
#include "AsNobody.h"
#include "MaildirFixture.h"
#include "mailstore/CommitSteps.h"
#include "mailstore/FolderPath.h"
#include "mailstore/StoreOptions.h"
#include "processing/FolderLock.h"
#include "shell/DesktopSeams.h"
#include "shell/HistoryList.h"
#include "shell/PaintGate.h"
#include "shell/Settings.h"
#include "shell/frmEmailDetails.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <thread>

namespace {

// Texts expected verbatim from the window's boxes; any differing character fails the list
// comparison.
const QString EmptyFolder = QStringLiteral("You must specify the email folder to be managed.");
const QString EmptySaveFolder =
    QStringLiteral("You must specify the file folder within which you wish to save the "
                   "attachments.");
const QString EmptyDefaultFolder =
    QStringLiteral("You must specify the 'Default' file folder within which you wish to save the "
                   "attachments.");
const QString DeleteQuestion = QStringLiteral("Are you sure you want to delete all attachments?");
const QString Checked = QStringLiteral("All eMails have been checked!");

// The path sits between two CRLF pairs, e.g. NotFound("Store/Nowhere") puts "Store/Nowhere" alone
// on its middle line.
QString NotFound(const QString& path) {
    return "The Mail Folder on which you wish to operate ... \r\n\r\n" + path +
           "\r\n\r\n ... could not be found.  Please check your response.";
}

// The folder appears as typed in the save box; tests pass "<saved>" and replace it once the
// temporary path is known.
QString SaveQuestion(const QString& folder) {
    return "Are you sure you want to save all attachments in the file folder ... " + folder + " ?";
}

// Calls seen each time watched receives an event of the given type.
class EventSpy : public QObject {
public:
    // The filter stays installed for the spy's lifetime, so the spy's scope bounds what is
    // observed.
    EventSpy(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            m_seen();
        // Returning false passes every event on to the watched widget, so the spy only observes
        // and painting goes on as normal.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

} // namespace

class tst_Dispatcher : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    // Rebuilt in init, so each test starts with the same two messages of one attachment each.
    std::unique_ptr<MaildirFixture> m_mail;
    std::unique_ptr<QTemporaryDir> m_saved;
    std::unique_ptr<frmMain> m_window;
    // Box texts in the order raised, each prefixed with "wrong icon: " when the icon does not
    // match the button set.
    QStringList m_shown;
    // The answer given to every Yes/No box; init resets it to Yes.
    MsgAnswer m_answer = MsgAnswer::Yes;

    // Opens its own namespace on the same store root, separate from the window's, and sums
    // AttachmentCount over Store/Work's items from 1 to Count inclusive. Untouched, this gives 2
    // for the two fixture messages; folders below Work are never counted.
    int AttachmentsLeft() const {
        const auto space = OpenNamespace(StoreOptions{{m_mail->root() + "/Store"}});
        const auto items = space->Folders()->Item("Store")->Folders()->Item("Work")->Items();
        int left = 0;
        for (int i = 1; i <= items->Count(); ++i)
            left += items->Item(i)->AttachmentCount();
        return left;
    }

private slots:
    void initTestCase() {
        // Set before any window reads or writes settings, so no test touches the user's real
        // configuration.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            const bool question = request.buttons == MsgButtons::YesNo;
            // Questions carry no icon, refusals and reports the information icon.
            m_shown << ((request.icon == MsgIcon::None) == question ? "" : "wrong icon: ") +
                           request.text;
            // Boxes that are not questions are answered Ok whatever m_answer holds.
            return question ? m_answer : MsgAnswer::Ok;
        });
    }

    // Blanking FolderToManage and SaveFolder makes the history and save folder start empty, so a
    // row's expected history comes from its own run alone.
    void init() {
        m_mail = std::make_unique<MaildirFixture>();
        m_mail->addFolder("Store/Work");
        m_mail->addFolder("Store/Empty");
        m_mail->addMessage("Store/Work", MessageText("First", "one", {{"a.txt", "a"}}));
        m_mail->addMessage("Store/Work", MessageText("Second", "two", {{"b.txt", "b"}}));
        m_saved = std::make_unique<QTemporaryDir>();
        WriteSetting("FolderToManage", "");
        WriteSetting("SaveFolder", "");
        WriteSetting("LogSaves", "0");
        const QString root = m_mail->root() + "/Store";
        m_window =
            std::make_unique<frmMain>([root] { return OpenNamespace(StoreOptions{{root}}); });
        QVERIFY(m_window->Form_Load());
        m_window->show();
        // Cleared after Form_Load so that boxes raised while loading do not count toward a test's
        // expected list.
        m_shown.clear();
        m_answer = MsgAnswer::Yes;
    }

    void cleanup() {
        // Cleared before the window is destroyed, so a test that stopped mid-run does not leave
        // the flag set at teardown.
        m_window->ProcessingActive = false;
        m_window.reset();
    }

    void checksAndQuestionsInTheirOrder_data() {
        QTest::addColumn<QString>("path");
        // Index into optActions: 0 deletes all, 1 saves all, 2 asks per message, as the row names
        // show.
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("withSaveFolder");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<QStringList>("shown");
        // 2 means neither fixture attachment was touched.
        QTest::addColumn<int>("attachmentsLeft");
        QTest::addColumn<QString>("history");

        // The save folder is given, yet the empty mail folder is refused first.
        QTest::newRow("no mail folder")
            << "" << 1 << true << MsgAnswer::Yes << QStringList{EmptyFolder} << 2 << "";
        // No save folder is given, yet the not-found refusal comes first, so the folder is
        // resolved before the method's own checks.
        QTest::newRow("folder is resolved before the method's checks")
            << "Store/Nowhere" << 1 << false << MsgAnswer::Yes
            << QStringList{NotFound("Store/Nowhere")} << 2 << "";
        QTest::newRow("save all without a save folder")
            << "Store/Work" << 1 << false << MsgAnswer::Yes << QStringList{EmptySaveFolder} << 2
            << "";
        // The asking method words its refusal around the 'Default' folder.
        QTest::newRow("asking without a save folder")
            << "Store/Work" << 2 << false << MsgAnswer::Yes << QStringList{EmptyDefaultFolder} << 2
            << "";
        // Refusing the question leaves the history empty, so the folder is recorded only when a
        // run goes ahead.
        QTest::newRow("no to deleting keeps the history")
            << "Store/Work" << 0 << true << MsgAnswer::No << QStringList{DeleteQuestion} << 2 << "";
        QTest::newRow("delete all") << "Store/Work" << 0 << false << MsgAnswer::Yes
                                    << QStringList{DeleteQuestion, Checked} << 0 << "10Store/Work";
        QTest::newRow("no to saving") << "Store/Work" << 1 << true << MsgAnswer::No
                                      << QStringList{SaveQuestion("<saved>")} << 2 << "";
        QTest::newRow("save all") << "Store/Work" << 1 << true << MsgAnswer::Yes
                                  << QStringList{SaveQuestion("<saved>"), Checked} << 0
                                  << "10Store/Work";
        // An empty folder is still asked about and reported as checked; 2 remains because
        // AttachmentsLeft counts Work only, and its history entry differs from Work's.
        QTest::newRow("a folder without messages")
            << "Store/Empty" << 0 << false << MsgAnswer::Yes << QStringList{DeleteQuestion, Checked}
            << 2 << "11Store/Empty";
    }

    void checksAndQuestionsInTheirOrder() {
        QFETCH(QString, path);
        QFETCH(int, method);
        QFETCH(bool, withSaveFolder);
        QFETCH(MsgAnswer, answer);
        QFETCH(QStringList, shown);
        QFETCH(int, attachmentsLeft);
        QFETCH(QString, history);
        m_answer = answer;
        m_window->txtFolderToManage->setEditText(path);
        m_window->txtSaveFolder->setEditText(withSaveFolder ? m_saved->path() : QString());
        m_window->optActions[method]->setChecked(true);
        // The click returns only after the whole run and its boxes are done, so everything below
        // sees the finished state.
        m_window->cmdActivate->click();

        // The expected list is edited in place so that the focus check below works on real texts.
        shown.replaceInStrings("<saved>", m_saved->path());
        QCOMPARE(m_shown, shown);
        QCOMPARE(AttachmentsLeft(), attachmentsLeft);
        QCOMPARE(ReadSetting("FolderToManage", ""), history);
        QVERIFY(!m_window->ProcessingActive);
        QVERIFY(!m_window->fmeStatus->isEnabled());
        // After a refused input the focus goes to the mail folder box, whichever box was empty.
        if (shown.size() == 1 && shown[0] != DeleteQuestion && !shown[0].startsWith("Are you"))
            QCOMPARE(m_window->focusWidget(), m_window->txtFolderToManage);
    }

    // With subfolders the question names how many go too, every folder
    // below is walked but trash, and the end is told once.
    void includeSubfoldersWalksTheTreeButTrash() {
        // Sub and Trash each hold one attachment; only Sub's may appear among the saved files.
        m_mail->addFolder("Store/Work/Sub");
        m_mail->addMessage("Store/Work/Sub", MessageText("Deep", "x", {{"c.txt", "c"}}));
        m_mail->addFolder("Store/Work/Trash");
        m_mail->addMessage("Store/Work/Trash", MessageText("Binned", "x", {{"d.txt", "d"}}));
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->txtSaveFolder->setEditText(m_saved->path());
        m_window->optActions[1]->setChecked(true);
        m_window->chkSubfolders->setChecked(true);
        // The filters cannot change under a run that keeps its own.
        QList<bool> filtersOpen;
        // Records whether the filters menu is enabled at every commit step; the list must be
        // non-empty and all false, then the menu must be enabled again after the run.
        CommitSteps::SetHook([&](CommitSteps::Step, const QString&) {
            filtersOpen << m_window->mActionsFilters->isEnabled();
        });
        m_window->cmdActivate->click();
        CommitSteps::SetHook({});
        QVERIFY(!filtersOpen.isEmpty() && !filtersOpen.contains(true));
        QVERIFY(m_window->mActionsFilters->isEnabled());

        // The count is 1, not 2, because the trash folder below Work is neither walked nor
        // counted.
        QCOMPARE(m_shown, (QStringList{"Are you sure you want to save all attachments of "
                                       "Store/Work and its 1 subfolder in the file folder ... " +
                                           m_saved->path() + " ?",
                                       Checked}));
        // entryList sorts by name by default, so the order is fixed; the names join folder levels
        // with '~', then give the subject and the attachment name.
        QCOMPARE(QDir(m_saved->path()).entryList(QDir::Files),
                 (QStringList{"F) Store~Work S) First  A)a.txt", "F) Store~Work S) Second  A)b.txt",
                              "F) Store~Work~Sub S) Deep  A)c.txt"}));
        // Sub's attachment is proved handled by its saved file, since this count covers Work
        // alone.
        QCOMPARE(AttachmentsLeft(), 0);
    }

    // Enter on the focused button starts the run as a click does.
    void enterOnTheFocusedButtonStartsTheRun() {
        // Answering No ends the run at the question, so only the key's effect is measured.
        m_answer = MsgAnswer::No;
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->optActions[0]->setChecked(true);
        m_window->cmdActivate->setFocus();
        QTest::keyClick(m_window->cmdActivate, Qt::Key_Return);
        QCOMPARE(m_shown, QStringList{DeleteQuestion});
    }

    void preChecksRefuseBeforeTheQuestion_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("shown");
        // The start shared by every mail-folder refusal text.
        const QString mailFolder = "The mail folder Store/Work cannot be changed: ";
        // Its tmp/ becomes a link into /dev/shm, which is meant to lie on another file system than
        // the fixture's cur/.
        QTest::newRow("tmp on another file system")
            << 0 << "tmp elsewhere"
            << mailFolder +
                   "its tmp/ is on another file system than its cur/. Nothing was changed.";
        QTest::newRow("read-only cur") << 1 << "cur read-only"
                                       << mailFolder + "cur/ cannot be written to (Permission "
                                                       "denied). Nothing was changed.";
        QTest::newRow("read-only new") << 2 << "new read-only"
                                       << mailFolder + "new/ cannot be written to (Permission "
                                                       "denied). Nothing was changed.";
        QTest::newRow("read-only tmp") << 0 << "tmp read-only"
                                       << mailFolder + "tmp/ cannot be written to (Permission "
                                                       "denied). Nothing was changed.";
        QTest::newRow("read-only save folder")
            << 1 << "save folder read-only"
            << "The file folder <saved> cannot take the attachments: it cannot be written to "
               "(Permission denied). Nothing was changed.";
        QTest::newRow("missing save folder")
            << 1 << "save folder missing"
            << "The file folder <saved>/gone cannot take the attachments: it does not exist. "
               "Nothing was changed.";
        QTest::newRow("save folder is a file")
            << 1 << "save folder a file"
            << "The file folder <saved>/gone cannot take the attachments: it is not a folder. "
               "Nothing was changed.";
    }

    // A run that could not store what it does is refused before anything
    // is asked or written.
    void preChecksRefuseBeforeTheQuestion() {
        QFETCH(int, method);
        QFETCH(QString, problem);
        QFETCH(QString, shown);
        const QString work = m_mail->root() + "/Store/Work";
        QString saveFolder = m_saved->path();
        // Save-folder rows lock the save folder; the others lock the maildir subfolder named by
        // the row's first three letters, e.g. "cur read-only" gives work + "/cur".
        const QString readOnly =
            problem.startsWith("save folder") ? saveFolder : work + "/" + problem.left(3);
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/quillmere-XXXXXX"));
        if (problem.endsWith("read-only")) {
            // As root the permission bits would not stop writes, so the row runs again as an
            // unprivileged user and this process only reports that run's result.
            if (const std::optional<NobodyRun> run = RunAsNobodyWhenRoot()) {
                QVERIFY2(run->passed, run->output.constData());
                return;
            }
            // Read and search for the owner only, with no write bit.
            QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
        } else if (problem == "tmp elsewhere") {
            QVERIFY(elsewhere.isValid());
            QVERIFY(QDir(work + "/tmp").removeRecursively());
            // The real tmp/ must go first, because the link cannot replace an existing folder.
            QVERIFY(QFile::link(elsewhere.path(), work + "/tmp"));
        } else {
            // "gone" does not exist unless the "a file" row creates it below as a plain empty
            // file.
            saveFolder = m_saved->path() + "/gone";
            if (problem.endsWith("a file")) {
                QFile file(saveFolder);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->txtSaveFolder->setEditText(saveFolder);
        m_window->optActions[method]->setChecked(true);
        m_window->cmdActivate->click();
        // Write permission is restored before any comparison, because a failing QCOMPARE returns
        // early and would leave a folder the temporary directory cannot remove.
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(m_shown, QStringList{shown.replace("<saved>", m_saved->path())});
        // 2 shows that nothing was changed.
        QCOMPARE(AttachmentsLeft(), 2);
        QCOMPARE(m_window->focusWidget(), m_window->txtFolderToManage);
        QVERIFY(!m_window->ProcessingActive);
    }

    // Mail the user threw away is told at the end, with the run's last box.
    void theEndSaysWhatWasLeftAloneOnPurpose() {
        // The "ST" maildir info flags include T, the trashed flag, so this message counts as
        // marked deleted.
        m_mail->addMessage("Store/Work", MessageText("Binned", "x", {{"c.txt", "c"}}), "ST");
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->optActions[0]->setChecked(true);
        m_window->cmdActivate->click();

        QCOMPARE(m_shown, (QStringList{DeleteQuestion,
                                       Checked + "\r\n\r\n1 message marked deleted was skipped"}));
        // 1 is the skipped message's attachment; both fixture messages lost theirs.
        QCOMPARE(AttachmentsLeft(), 1);
    }

    void aSaveFolderInsideTheStoreIsRefused_data() {
        QTest::addColumn<int>("method");
        QTest::newRow("save all") << 1;
        QTest::newRow("asking") << 2;
    }

    // The store would read saved files as messages in later runs.
    void aSaveFolderInsideTheStoreIsRefused() {
        QFETCH(int, method);
        // Canonical, because the refusal names the store by its resolved path while giving the
        // save folder as typed.
        const QString store = QFileInfo(m_mail->root() + "/Store").canonicalFilePath();
        // Work's own cur/ lies inside the store.
        const QString saveFolder = m_mail->root() + "/Store/Work/cur";
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->txtSaveFolder->setEditText(saveFolder);
        m_window->optActions[method]->setChecked(true);
        m_window->cmdActivate->click();

        QCOMPARE(m_shown, QStringList{"The file folder " + saveFolder +
                                      " cannot take the attachments: it lies inside the mail "
                                      "store Store (" +
                                      store +
                                      "), which would read the saved files as messages. Nothing "
                                      "was changed."});
        QCOMPARE(AttachmentsLeft(), 2);
        QVERIFY(!m_window->ProcessingActive);
    }

    void cancelFinishesTheMessageUnderWork() {
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->optActions[0]->setChecked(true);
        // The cancel click waits in the event queue until the run lets events
        // run, after its first message.
        QTimer::singleShot(0, m_window->cmdCancel, &QPushButton::click);
        m_window->cmdActivate->click();

        QCOMPARE(m_shown, QStringList{DeleteQuestion});
        // 1 left means the first message was finished and the second never started.
        QCOMPARE(AttachmentsLeft(), 1);
        // The status fields are emptied after a cancel, not left showing the last message.
        QCOMPARE(m_window->lblCount->text(), QString());
        QCOMPARE(m_window->txteMailMessageSubject->text(), QString());
        QCOMPARE(m_window->txtAttachmentFilename->text(), QString());
        QVERIFY(!m_window->fmeStatus->isEnabled());
    }

    void aSecondClickDuringARunStartsNothing() {
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->optActions[0]->setChecked(true);
        // The queued second click fires while the first run lets events run; exactly one question
        // and one end box show that it started nothing.
        QTimer::singleShot(0, m_window->cmdActivate, &QPushButton::click);
        m_window->cmdActivate->click();
        QCOMPARE(m_shown, (QStringList{DeleteQuestion, Checked}));
        QCOMPARE(AttachmentsLeft(), 0);
    }

    void theStatusFrameIsEnabledDuringTheRunOnly() {
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->optActions[0]->setChecked(true);
        bool enabledDuringRun = false;
        // Fires inside the run, when it first lets events run, so it sees the run's own state.
        QTimer::singleShot(0, m_window.get(), [&] {
            enabledDuringRun = m_window->fmeStatus->isEnabled() && m_window->ProcessingActive;
        });
        m_window->cmdActivate->click();
        QVERIFY(enabledDuringRun);
        QVERIFY(!m_window->fmeStatus->isEnabled());
        // Both counts reach 2 for the two fixture messages.
        QCOMPARE(m_window->lblCount->text(),
                 QString("2 Messages Found ... 2 Checked ... 2 Processed."));
    }

    void aFolderHeldByAnotherRunIsLeftAlone_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("delete all")
            << 0 << QStringList{DeleteQuestion, FolderBusyText("Store/Work")};
        QTest::newRow("asking") << 2 << QStringList{FolderBusyText("Store/Work")};
    }

    void aFolderHeldByAnotherRunIsLeftAlone() {
        QFETCH(int, method);
        QFETCH(QStringList, shown);
        // As a command-line run on the same folder would hold it.
        const auto space = OpenNamespace(StoreOptions{{m_mail->root() + "/Store"}});
        // Held for the whole test; TryLock must succeed because nothing else holds the folder yet.
        FolderLock held(*ResolveFolderPath(*space, "Store/Work"), "Store/Work");
        QVERIFY(held.TryLock());
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->txtSaveFolder->setEditText(m_saved->path());
        m_window->optActions[method]->setChecked(true);
        // If the processor window is open and modal, presses its Start and then Cancel, so the
        // busy refusal can come from either window.
        QTimer::singleShot(0, m_window.get(), [] {
            if (auto* details = qobject_cast<frmEmailDetails*>(QApplication::activeModalWidget())) {
                details->cmdActivate->click();
                details->cmdCancel->click();
            }
        });
        m_window->cmdActivate->click();
        QCOMPARE(m_shown, shown);
        QCOMPARE(AttachmentsLeft(), 2);
        QVERIFY(!m_window->fmeStatus->isEnabled());
    }

    // The window is painted at the display's pace, not per message, but a
    // big attachment's name is on the screen while it is being saved, even
    // when the small one before it was shown less than a frame earlier.
    void aBigAttachmentIsNamedWhileItIsSaved() {
        // A third message: a small attachment, then a 4 MiB one (4 << 20 = 4194304 bytes), so the
        // big one is written in several pieces.
        m_mail->addMessage(
            "Store/Work", MessageText("Third", "three",
                                      {{"small.txt", "s"}, {"big.bin", QByteArray(4 << 20, 'b')}}));
        QStringList painted;
        EventSpy spy(m_window->txtAttachmentFilename, QEvent::Paint,
                     [&] { painted << m_window->txtAttachmentFilename->text(); });
        int bigPieces = 0;
        bool namedDuringSave = false;
        CommitSteps::SetHook([&](CommitSteps::Step step, const QString& path) {
            if (step != CommitSteps::Step::Write || !path.endsWith("big.bin"))
                return;
            // A slow disk: the first piece takes longer than a frame.
            if (++bigPieces == 1)
                std::this_thread::sleep_for(PaintGate::Frame + std::chrono::milliseconds(20));
            else
                namedDuringSave = namedDuringSave || painted.contains("big.bin");
        });
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->txtSaveFolder->setEditText(m_saved->path());
        m_window->optActions[1]->setChecked(true);
        m_window->cmdActivate->click();
        // Cleared before the checks, so a failing comparison cannot leave the hook installed for
        // later tests.
        CommitSteps::SetHook({});

        QCOMPARE(AttachmentsLeft(), 0);
        // More than two pieces ensures some were written after the delayed first one, when the
        // name should be on screen.
        QVERIFY(bigPieces > 2);
        QVERIFY(namedDuringSave);
    }

    void askingOpensTheProcessorWindowWithoutAQuestion() {
        m_window->txtFolderToManage->setEditText("Store/Work");
        m_window->txtSaveFolder->setEditText(m_saved->path());
        m_window->optActions[2]->setChecked(true);
        QString opened;
        // Starts true and opened starts empty, so a timer that never finds the processor window
        // fails both checks.
        bool statusEnabled = true;
        QTimer::singleShot(0, m_window.get(), [&] {
            auto* details = qobject_cast<frmEmailDetails*>(QApplication::activeModalWidget());
            if (!details)
                return;
            opened = details->txtFolderBeingProcessed->text();
            statusEnabled = m_window->fmeStatus->isEnabled();
            details->cmdCancel->click();
        });
        m_window->cmdActivate->click();
        QCOMPARE(opened, QString("Store/Work"));
        QVERIFY(!statusEnabled);
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(m_window->ProcessingMode, qint16(2));
        // The history is recorded once the processor window opens, even though it was cancelled.
        QCOMPARE(ReadSetting("FolderToManage", ""), QString("10Store/Work"));
        QCOMPARE(m_window->txtFolderToManage->currentText(), QString("Store/Work"));
        QCOMPARE(AttachmentsLeft(), 2);
    }

    void browseFillsTheDefaultFileFolder() {
        SetFileDialogHandler([this](const FileDialogRequest&) {
            // A file inside the chosen folder is returned; the window is expected to keep only the
            // folder, with a trailing slash.
            return std::optional<QString>(m_saved->path() + "/chosen.txt");
        });
        m_window->cmdBrowseSaveFolder->click();
        SetFileDialogHandler({});
        QCOMPARE(m_window->txtSaveFolder->currentText(), m_saved->path() + "/");
    }

    void pickersSetTheirTextsInMonthDayYear() {
        m_window->StartDate->setDate(QDate(2005, 3, 8));
        m_window->ThruDate->setDate(QDate(2006, 12, 31));
        // Month first: 8 March 2005 becomes "03/08/2005".
        QCOMPARE(m_window->StartDateText, QString("03/08/2005"));
        QCOMPARE(m_window->ThruDateText, QString("12/31/2006"));
    }

    void theLogFileIsChosenThroughTheFileDialog() {
        QList<FileDialogRequest> asked;
        // An empty answer stands for a cancelled dialog, which must leave the log file setting as
        // it was.
        std::optional<QString> answer = std::nullopt;
        SetFileDialogHandler([&](const FileDialogRequest& request) {
            asked << request;
            return answer;
        });
        WriteSetting("LogFile", "/old/log.txt");
        WriteSetting("LogFileFolder", "");
        m_window->mFileLogLocation->trigger();
        QCOMPARE(ReadSetting("LogFile", ""), QString("/old/log.txt"));

        // A chosen file sets LogFile to its path and LogFileFolder to its folder with a trailing
        // slash.
        answer = m_saved->path() + "/logs/saves.txt";
        m_window->mFileLogLocation->trigger();
        QCOMPARE(ReadSetting("LogFile", ""), *answer);
        QCOMPARE(ReadSetting("LogFileFolder", ""), m_saved->path() + "/logs/");
        // A third time, so the dialog can be seen starting in the remembered folder.
        m_window->mFileLogLocation->trigger();
        SetFileDialogHandler({});

        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[0].title, QString("Please Select An Existing File Or Enter A FileName."));
        QCOMPARE(asked[0].filter, QString("Log File (*.TXT)"));
        QCOMPARE(asked[0].fileName, QString());
        // With no remembered folder, the dialog starts in the home folder.
        QCOMPARE(asked[0].startFolder, QDir::homePath());
        QCOMPARE(asked[2].startFolder, m_saved->path() + "/logs/");
    }
};

QTEST_MAIN(tst_Dispatcher)
#include "tst_dispatcher.moc"
