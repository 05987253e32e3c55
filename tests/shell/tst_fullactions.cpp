/*
 * Tests the attachment-action dialog frmFullActions by showing it modally over a
 * PromptedRunFixture run and a visible frmEmailDetails form. Message boxes and shell opens are
 * captured into lists instead of appearing on screen. Each test queues steps through Answer that
 * run inside exec's modal loop, then checks ChosenAction, ActionCancelled, the folder text handed
 * back to the details form, the saved folder history and the copies written for opening.
 * initTestCase isolates settings and cache under temporary XDG directories. init rebuilds the
 * fixture and form for every test, and cleanup deletes whatever was left at the opened-attachments
 * path.
 */
#include "PromptedRunFixture.h"
#include "processing/OpenedAttachmentPath.h"
#include "shell/DesktopSeams.h"
#include "shell/HistoryList.h"
#include "shell/Settings.h"
#include "shell/frmEmailDetails.h"
#include "shell/frmFullActions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Expected text, compared exactly, when the selected-folder button is pressed while the folder box
// is empty.
const QString NoFolder = QStringLiteral(
    "You must supply the file folder within which you wish to save the email attachment.");

// Where opened copies are written; openingWritesANewCopyEachTime checks it lies under the XDG
// cache directory set in initTestCase.
QString OpenedFolder() {
    return OpenedAttachmentsFolder();
}

} // namespace

class tst_FullActions : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // These directories live for the whole test run: initTestCase exports config, runtime and
    // cache as XDG directories, and m_saved is handed to every new fixture as its save path.
    QTemporaryDir m_runtime;
    QTemporaryDir m_cache;
    QTemporaryDir m_saved;
    // Rebuilt by init for each test; cleanup destroys m_details first because it was built from
    // the run's window.
    std::unique_ptr<PromptedRunFixture> m_run;
    std::unique_ptr<frmEmailDetails> m_details;
    // m_shown collects the text of every message box request, each answered Ok; m_opened collects
    // every target given to the shell-open handler, which always reports success.
    QStringList m_shown;
    QStringList m_opened;

    // Shows the dialog modally; each step runs once the modal wait has
    // begun, the last one must close it. Returns whether the dialog was
    // still open after each step.
    QList<bool> Answer(frmFullActions& dialog,
                       const QList<std::function<void(frmFullActions&)>>& steps) {
        // Each step is posted with QueuedConnection, so none runs before exec() below starts its
        // event loop; they then run in the order given.
        QList<bool> open;
        for (const auto& step : steps)
            QMetaObject::invokeMethod(
                &dialog,
                [&dialog, &open, step] {
                    step(dialog);
                    // Read right after the step, so a false entry at index i means step i closed
                    // the dialog.
                    open << dialog.isVisible();
                },
                Qt::QueuedConnection);
        // Blocks until a step closes the dialog; if no step does, the test never returns.
        dialog.exec();
        return open;
    }

private slots:
    void initTestCase() {
        // Set before any setting is read or written, so the real user configuration and cache are
        // never touched.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_shown << request.text;
            return MsgAnswer::Ok;
        });
        SetShellOpenHandler([this](const QString& target) {
            m_opened << target;
            return true;
        });
    }

    void init() {
        // Starts each test with an empty folder history, so the dialog's combo has nothing
        // remembered.
        WriteSetting("RandomFileFolderList", "");
        m_run = std::make_unique<PromptedRunFixture>(m_saved.path());
        m_details = std::make_unique<frmEmailDetails>(*m_run->window);
        m_details->show();
        // The marker lets rows tell whether the dialog handed a folder back: refused, cancelled
        // and window-closed rows expect it unchanged.
        m_details->txtRandomFileFolder->setText("before");
        m_shown.clear();
        m_opened.clear();
    }

    void cleanup() {
        m_details.reset();
        m_run.reset();
        // Removes the folder of opened copies; the QFile::remove below handles the plain file that
        // aCopyThatCannotBeWrittenIsReported puts at that path.
        QDir(OpenedFolder()).removeRecursively();
        QFile::remove(OpenedFolder());
    }

    // Rows trace the outcomes: an empty box with button 1 shows NoFolder and stays open with
    // ChosenAction -1; two blanks count as a folder and are handed over as "  "; delete accepts an
    // empty box; both cancels set ActionCancelled; a window-system close leaves ChosenAction -1
    // without cancelling.
    void eachButtonHandsBackItsDecision_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("folderBox");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("chosenAction");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("handedOver");

        QTest::newRow("selected folder, empty box: refused")
            << "cmdAttachmentAction(1)"
            << "" << false << -1 << false << "before";
        QTest::newRow("selected folder, blanks accepted") << "cmdAttachmentAction(1)"
                                                          << "  " << true << 1 << false << "  ";
        QTest::newRow("default folder") << "cmdAttachmentAction(0)"
                                        << "/f/" << true << 0 << false << "/f/";
        QTest::newRow("delete, empty box") << "cmdAttachmentAction(2)"
                                           << "" << true << 2 << false << "";
        QTest::newRow("skip") << "cmdAttachmentAction(3)"
                              << "/g/" << true << 3 << false << "/g/";
        QTest::newRow("top cancel") << "cmdCancel(0)"
                                    << "/h/" << true << -1 << true << "before";
        QTest::newRow("bottom cancel") << "cmdCancel(1)"
                                       << "/h/" << true << -1 << true << "before";
        QTest::newRow("closed by the window system") << ""
                                                     << "/h/" << true << -1 << false << "before";
    }
    void eachButtonHandsBackItsDecision() {
        QFETCH(QString, button);
        QFETCH(QString, folderBox);
        QFETCH(bool, closes);
        QFETCH(int, chosenAction);
        QFETCH(bool, cancelled);
        QFETCH(QString, handedOver);
        frmFullActions dialog(*m_run->window, *m_details);
        dialog.txtRandomFileFolder->setEditText(folderBox);

        const QList<bool> open =
            Answer(dialog, {[&](frmFullActions& shown) {
                                // An empty button name stands for closing by the window system
                                // rather than a click.
                                if (button.isEmpty())
                                    shown.close();
                                else
                                    shown.findChild<QPushButton*>(button)->click();
                            },
                            [](frmFullActions& shown) { shown.close(); }});

        // Only the first step's result matters; the second step just closes a dialog that a
        // refusal left open.
        QCOMPARE(open.value(0), !closes);
        QCOMPARE(m_shown, closes ? QStringList{} : QStringList{NoFolder});
        QCOMPARE(int(dialog.ChosenAction), chosenAction);
        QCOMPARE(dialog.ActionCancelled, cancelled);
        QCOMPARE(m_details->txtRandomFileFolder->text(), handedOver);
    }

    void aSelectedFolderInsideTheStoreIsRefused() {
        frmFullActions dialog(*m_run->window, *m_details);
        // A folder below the mail store root, which the selected-folder button must reject.
        const QString inside = m_run->StoreRoot() + "/Work/new";
        dialog.txtRandomFileFolder->setEditText(inside);

        const QList<bool> open =
            Answer(dialog, {[](frmFullActions& shown) {
                                shown.findChild<QPushButton*>("cmdAttachmentAction(1)")->click();
                            },
                            [](frmFullActions& shown) { shown.close(); }});

        QVERIFY(open.value(0));
        QCOMPARE(m_shown.size(), 1);
        // Only the start of the message is checked; whatever follows the store name is free.
        QVERIFY2(m_shown.first().startsWith("The file folder " + inside +
                                            " cannot take the attachments: it lies inside the "
                                            "mail store Store"),
                 qPrintable(m_shown.first()));
        QCOMPARE(int(dialog.ChosenAction), -1);
        QCOMPARE(m_details->txtRandomFileFolder->text(), QString("before"));
    }

    void theFolderHistoryCarriesOverToTheNextDialog() {
        // Seeds a history of two folders; the dialog shows the first as its current text.
        WriteSetting("RandomFileFolderList", EncodeHistory({"/a/", "/b/"}));
        {
            frmFullActions first(*m_run->window, *m_details);
            QCOMPARE(first.pos(), m_details->pos());
            QCOMPARE(first.txtRandomFileFolder->currentText(), QString("/a/"));
            first.txtRandomFileFolder->setEditText("/typed/");
            // Cancelling still records the typed folder at the front of the history, as the check
            // on the setting below shows.
            Answer(first, {[](frmFullActions& shown) { shown.cmdCancel[0]->click(); }});
        }
        QCOMPARE(DecodeHistory(ReadSetting("RandomFileFolderList", "")),
                 (QStringList{"/typed/", "/a/", "/b/"}));
        frmFullActions second(*m_run->window, *m_details);
        // A fresh dialog reads the updated history and starts with no choice made and no cancel
        // flag.
        QCOMPARE(second.txtRandomFileFolder->currentText(), QString("/typed/"));
        QCOMPARE(int(second.ChosenAction), -1);
        QVERIFY(!second.ActionCancelled);
    }

    // Names are made safe before writing: "/" becomes "_", so "../up.txt" becomes ".._up.txt"; a
    // bare ".." falls back to "attachment"; a second copy gets " (2)" before any extension.
    void openingWritesANewCopyEachTime_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("copies");
        QTest::newRow("plain name") << "report.pdf" << QStringList{"report.pdf", "report (2).pdf"};
        QTest::newRow("a slash stays in the folder")
            << "../up.txt" << QStringList{".._up.txt", ".._up (2).txt"};
        QTest::newRow("no name to use") << ".." << QStringList{"attachment", "attachment (2)"};
    }
    void openingWritesANewCopyEachTime() {
        QFETCH(QString, name);
        QFETCH(QStringList, copies);
        // Cleanup from the previous test guarantees the folder is absent, so the first copy also
        // proves it is created on demand.
        QVERIFY(!QFileInfo::exists(OpenedFolder()));
        QVERIFY2(OpenedFolder().startsWith(m_cache.path() + '/'), qPrintable(OpenedFolder()));
        m_run->Deliver("One", {{name, "content"}});
        const auto item = m_run->Work()->Items()->Item(1);
        frmFullActions dialog(*m_run->window, *m_details);
        dialog.CurrentAttachment = item->AttachmentAt(1);
        QCOMPARE(dialog.CurrentAttachment->FileName(), name);

        const QList<bool> open =
            Answer(dialog, {[](frmFullActions& shown) { shown.cmdOpenAttachment->click(); },
                            [](frmFullActions& shown) { shown.cmdOpenAttachment->click(); },
                            [](frmFullActions& shown) { shown.cmdAttachmentAction[3]->click(); }});

        QCOMPARE(open, (QList<bool>{true, true, false}));
        // QDir::Hidden is needed because names like ".._up.txt" begin with a dot.
        QStringList written = QDir(OpenedFolder()).entryList(QDir::Files | QDir::Hidden);
        written.sort();
        QStringList expected = copies;
        expected.sort();
        QCOMPARE(written, expected);
        QStringList paths;
        for (const QString& copy : copies) {
            paths << OpenedFolder() + '/' + copy;
            QCOMPARE(ReadAll(paths.last()), QByteArray("content"));
        }
        // The shell is asked to open each copy by its full path, in the order the copies were
        // made.
        QCOMPARE(m_opened, paths);
        QVERIFY(m_shown.isEmpty());
        // The last step pressed the skip button, which maps to action 3.
        QCOMPARE(int(dialog.ChosenAction), 3);
    }

    void aCopyThatCannotBeWrittenIsReported() {
        // A file where the folder should be: neither folder nor copy can be made.
        QVERIFY(QDir().mkpath(QFileInfo(OpenedFolder()).path()));
        QFile blocker(OpenedFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_run->Deliver("One", {{"a.txt", "a"}});
        const auto item = m_run->Work()->Items()->Item(1);
        frmFullActions dialog(*m_run->window, *m_details);
        dialog.CurrentAttachment = item->AttachmentAt(1);

        const QList<bool> open =
            Answer(dialog, {[](frmFullActions& shown) { shown.cmdOpenAttachment->click(); },
                            [](frmFullActions& shown) { shown.cmdAttachmentAction[2]->click(); }});

        // A failed copy leaves the dialog open; the delete button then closes it with action 2.
        QCOMPARE(open, (QList<bool>{true, false}));
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown[0].startsWith("The attachment could not be copied for opening."),
                 qPrintable(m_shown[0]));
        // Nothing is handed to the shell when no copy exists.
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(int(dialog.ChosenAction), 2);
    }

    // One Space at the wrong moment must not end the whole run.
    void theFirstFocusIsTheHarmlessChoiceAndIsMarked() {
        m_run->Deliver("One", {{"a.txt", "a"}});
        frmFullActions dialog(*m_run->window, *m_details);
        QWidget* focus = nullptr;
        bool marked = false;
        const QList<bool> open = Answer(
            dialog, {[&](frmFullActions& shown) {
                // The window must be active for focusWidget to belong to the dialog; otherwise the
                // step closes it so exec returns and the checks below fail.
                focus = QTest::qWaitForWindowActive(&shown) ? QApplication::focusWidget() : nullptr;
                if (!focus) {
                    shown.close();
                    return;
                }
                QStyleOption option;
                option.initFrom(focus);
                // Both flags are required: the button must hold focus and draw it as keyboard
                // focus, so the user can see which choice Space will press.
                marked = option.state.testFlag(QStyle::State_HasFocus) &&
                         option.state.testFlag(QStyle::State_KeyboardFocusChange);
                // Space presses the focused button, which must be skip, not cancel.
                QTest::keyClick(focus, Qt::Key_Space);
            }});
        QCOMPARE(open, QList<bool>{false});
        QCOMPARE(focus, dialog.cmdAttachmentAction[3]);
        QVERIFY(marked);
        QCOMPARE(int(dialog.ChosenAction), 3);
        QVERIFY(!dialog.ActionCancelled);
    }

    // The body is read, not typed into: Tab moves on and leaves it as it was.
    void tabLeavesTheMessageBody() {
        m_run->Deliver("One", {{"a.txt", "a"}});
        frmFullActions dialog(*m_run->window, *m_details);
        QString body;
        QWidget* after = nullptr;
        Answer(dialog, {[&](frmFullActions& shown) {
                   // Focus is placed in the body first so the Tab press starts from there.
                   shown.txtBodyOfMessage->setFocus();
                   body = shown.txtBodyOfMessage->toPlainText();
                   QTest::keyClick(shown.txtBodyOfMessage, Qt::Key_Tab);
                   after = QApplication::focusWidget();
                   shown.close();
               }});
        // The text is unchanged, so Tab was not inserted into the body and focus moved to another
        // widget.
        QCOMPARE(dialog.txtBodyOfMessage->toPlainText(), body);
        QVERIFY(after != dialog.txtBodyOfMessage);
    }
};

// QTEST_MAIN supplies main; the moc include that follows is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(tst_FullActions)
#include "tst_fullactions.moc"
