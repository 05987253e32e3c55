/*
 * Runs the prompted attachment processor from end to end. A PromptedRunFixture delivers messages
 * into a mail store beside a fresh save folder, Run shows frmEmailDetails and presses Start, and
 * an ActionScript answers each action dialog the run opens while recording what it was offered.
 * Each test then checks the offered names, what stays in the store, the saved files and their
 * contents, the status and count labels, and the message boxes caught by the hook from
 * initTestCase. init clears the log file and folder history settings and builds a new fixture and
 * save directory; cleanup drops the fixture.
 */
#include "ActionScript.h"
#include "PromptedRunFixture.h"
#include "shell/DesktopSeams.h"
#include "shell/HistoryList.h"
#include "shell/Settings.h"
#include "shell/frmEmailDetails.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AllChecked = QStringLiteral("All eMails have been checked!");
const QString NoLogFile = QStringLiteral("You must specify your log file.  See the File Menu.");

// Builds the expected name of a saved file, with folder part Store~Work. For example,
// SavedName("Three", "B.txt") gives "F) Store~Work S) Three  A)B.txt".
QString SavedName(const QString& subject, const QString& attachment) {
    return "F) Store~Work S) " + subject + "  A)" + attachment;
}

} // namespace

class tst_PromptedRun : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    std::unique_ptr<QTemporaryDir> m_saved;
    std::unique_ptr<PromptedRunFixture> m_run;
    QStringList m_shown;

    // Valid only between init and cleanup, while m_run holds a fixture.
    frmMain& Main() { return *m_run->window; }

    // Shows the processor window and presses Start, as the user does; the
    // script answers every action dialog of the run.
    std::unique_ptr<frmEmailDetails> Run() {
        // The Start click returns only after the run ends, because the script answers every
        // dialog, so the checks see the finished run.
        auto details = std::make_unique<frmEmailDetails>(Main());
        details->show();
        details->cmdActivate->click();
        return details;
    }

    // Only plain files are listed, in QDir's default name order.
    QStringList SavedFiles() const { return QDir(m_saved->path()).entryList(QDir::Files); }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        // A fixed locale, so the numbers and dates in the size and status texts match the English
        // strings below.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_shown << request.text;
            return MsgAnswer::Ok;
        });
    }

    void init() {
        // Empty log file and folder history for each test, so only tests that write them get a log
        // or a selected folder.
        WriteSetting("LogFile", "");
        WriteSetting("RandomFileFolderList", "");
        m_saved = std::make_unique<QTemporaryDir>();
        m_run = std::make_unique<PromptedRunFixture>(m_saved->path());
        m_shown.clear();
    }

    void cleanup() { m_run.reset(); }

    // Every save and delete starts the scan of the message over; what was
    // skipped is offered again, what could not be written never in a row.
    void theScanStartsOverAfterEachRemoval_data() {
        QTest::addColumn<QStringList>("attachments");
        QTest::addColumn<QString>("selectedFolder");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<int>("failures");

        // Skipping A leaves the scan at B. Saving B to the default folder restarts the scan, so A
        // is offered again and then C, and the padding skips end the run. A and C stay, and only B
        // is saved.
        QTest::newRow("skip A, save B: A again, then C")
            << QStringList{"A.txt", "B.txt", "C.txt"} << "" << QStringList{"skip", "default"}
            << QStringList{"A.txt", "B.txt", "A.txt", "C.txt"} << QStringList{"A.txt", "C.txt"}
            << QStringList{SavedName("Three", "B.txt")} << 0;
        QTest::newRow("delete the first of two: the second next")
            << QStringList{"A.txt", "B.txt"} << "" << QStringList{"delete"}
            << QStringList{"A.txt", "B.txt"} << QStringList{"B.txt"} << QStringList{} << 0;
        // The selected folder cannot be written, so each failed attachment stays and is not
        // offered again in a row. One box counts the failures before the final all-checked box.
        QTest::newRow("every write fails: each offered once, all kept")
            << QStringList{"A.txt", "B.txt"} << "/nonexistent/folder"
            << QStringList{"selected", "selected"} << QStringList{"A.txt", "B.txt"}
            << QStringList{"A.txt", "B.txt"} << QStringList{} << 2;
        QTest::newRow("failed A comes back after B leaves")
            << QStringList{"A.txt", "B.txt"} << "/nonexistent/folder"
            << QStringList{"selected", "default"} << QStringList{"A.txt", "B.txt", "A.txt"}
            << QStringList{"A.txt"} << QStringList{SavedName("Three", "B.txt")} << 1;
    }
    void theScanStartsOverAfterEachRemoval() {
        QFETCH(QStringList, attachments);
        QFETCH(QString, selectedFolder);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, offered);
        QFETCH(QStringList, left);
        QFETCH(QStringList, saved);
        QFETCH(int, failures);
        QList<QPair<QString, QByteArray>> parts;
        for (const QString& name : attachments)
            parts << qMakePair(name, name.toUtf8());
        m_run->Deliver("Three", parts);
        // The history holds only the row's folder, which is where the selected answer writes.
        WriteSetting("RandomFileFolderList", EncodeHistory({selectedFolder}));

        // Eight extra skips pad the script, so offers beyond the planned answers are skipped
        // rather than left unanswered.
        ActionScript script(ActionScript::Presses(answers + QStringList(8, "skip")));
        const auto details = Run();

        QCOMPARE(script.OfferedNames(), offered);
        QCOMPARE(m_run->Contents(), QList<QStringList>{left});
        QCOMPARE(SavedFiles(), saved);
        for (const QString& name : saved)
            QCOMPARE(ReadAll(m_saved->path() + '/' + name), name.right(5).toUtf8());
        // With no failures there is one box, the all-checked notice; with failures a count box
        // comes first, then that notice.
        QCOMPARE(m_shown.size(), failures > 0 ? 2 : 1);
        if (failures > 0)
            QVERIFY2(m_shown[0].startsWith(QString::number(failures) + " attachment"),
                     qPrintable(m_shown[0]));
        QCOMPARE(m_shown.last(), AllChecked);
        QVERIFY(!details->isVisible());
        QVERIFY(!Main().ProcessingActive);
    }

    void aWholeRunCountsWhatItChecked() {
        const QDate day(2026, 3, 2);
        const QDateTime received(day, QTime(9, 30));
        m_run->Deliver("Plain", {}, received);
        m_run->Deliver("A day early", {{"early.txt", "e"}}, received.addDays(-1));
        m_run->Deliver("A subject that is much longer than forty characters, cut",
                       {{"empty.txt", ""}, {"big.bin", QByteArray(1234567, 'b')}}, received);
        // A one-day range leaves out the message delivered a day early, which is counted as
        // checked but never offered; the plain message has no attachment to offer.
        Main().chkDateRange->setChecked(true);
        Main().StartDate->setDate(day);
        Main().ThruDate->setDate(day);

        QStringList statusLines;
        // The first dialog records the window's status and count labels as they stand mid-run,
        // then presses the fourth action button; the second dialog simply skips.
        ActionScript script({[&](frmFullActions& dialog) {
                                 const auto* details =
                                     qobject_cast<frmEmailDetails*>(dialog.parentWidget());
                                 statusLines << details->lblStatus->text()
                                             << details->lblCount->text();
                                 dialog.cmdAttachmentAction[3]->click();
                             },
                             ActionScript::Press("skip")});
        const auto details = Run();

        QCOMPARE(script.OfferedNames(), (QStringList{"empty.txt", "big.bin"}));
        // An empty attachment's size text has no number, only the unit.
        QCOMPARE(script.offers[0].sizeText, QString(" Bytes"));
        QCOMPARE(script.offers[1].sizeText, QString("1,234,567 Bytes"));
        const Offer& offer = script.offers[0];
        QCOMPARE(offer.subject,
                 QString("A subject that is much longer than forty characters, cut"));
        // The time follows the locale's short format, so the expected text is built with the same
        // QLocale call.
        QCOMPARE(offer.sender, "Ann Example  ...  Received On 3/2/2026 @ " +
                                   QLocale().toString(QTime(9, 30), QLocale::ShortFormat));
        QCOMPARE(offer.body.trimmed(), QString("Body of ") + offer.subject);
        QCOMPARE(statusLines,
                 (QStringList{"Processing ... A subject that is much longer than forty",
                              "3 Messages Found ... 2 Checked ... 0 Processed."}));
        QCOMPARE(details->lblCount->text(),
                 QString("3 Messages Found ... 3 Checked ... 1 Processed."));
        QCOMPARE(m_shown, QStringList{AllChecked});
        QVERIFY(!details->isVisible());
    }

    void theSizeFollowsTheLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("sizeText");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << "1,234,567 Bytes";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "1.234.567 Bytes";
        // The C locale still groups thousands with commas.
        QTest::newRow("C groups too") << QLocale::c() << "1,234,567 Bytes";
    }
    void theSizeFollowsTheLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QString, sizeText);
        m_run->Deliver("Big", {{"big.bin", QByteArray(1234567, 'b')}});
        QLocale::setDefault(locale);
        ActionScript script(ActionScript::Presses({"skip"}));
        Run();
        // The default locale is restored before the compare, because a failed compare returns
        // early and would leave the row's locale for later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(script.offers.value(0).sizeText, sizeText);
    }

    void cancelInTheDialogEndsTheRunAtOnce() {
        m_run->Deliver("One", {{"a.txt", "a"}, {"b.txt", "b"}});
        m_run->Deliver("Two", {{"c.txt", "c"}});
        // Cancel in the dialog stops at the first offer: no later attachment or message is
        // offered, the count shows only messages found, and no box appears.
        ActionScript script(ActionScript::Presses({"cancel"}));
        const auto details = Run();
        QCOMPARE(script.OfferedNames(), QStringList{"a.txt"});
        QCOMPARE(details->lblCount->text(), QString("2 Messages Found."));
        QVERIFY(m_shown.isEmpty());
        QVERIFY(!details->isVisible());
        QVERIFY(!Main().ProcessingActive);
    }

    void cancelInTheWindowFinishesTheMessage() {
        m_run->Deliver("One", {{"a.txt", "a"}, {"b.txt", "b"}});
        m_run->Deliver("Two", {{"c.txt", "c"}});
        ActionScript script(
            {[](frmFullActions& dialog) {
                 // Pressed while the run lets events run; the
                 // dialog then takes its answer.
                 qobject_cast<frmEmailDetails*>(dialog.parentWidget())->cmdCancel->click();
                 dialog.cmdAttachmentAction[3]->click();
             },
             ActionScript::Press("default"), ActionScript::Press("skip")});
        const auto details = Run();
        // The run finishes message One, offering a.txt, b.txt and then a.txt again, and stops
        // before Two, leaving a.txt and c.txt in the store.
        QCOMPARE(script.OfferedNames(), (QStringList{"a.txt", "b.txt", "a.txt"}));
        QCOMPARE(m_run->Contents(), (QList<QStringList>{{"a.txt"}, {"c.txt"}}));
        QCOMPARE(details->lblCount->text(),
                 QString("2 Messages Found ... 1 Checked ... 1 Processed."));
        QVERIFY(m_shown.isEmpty());
        QVERIFY(!details->isVisible());
    }

    void aMissingLogFileStopsWithTheWindowOpen() {
        m_run->Deliver("One", {{"a.txt", "a"}});
        m_run->Deliver("Two", {{"b.txt", "b"}});
        // Logging is on but the log file setting is empty, so after the first save the run stops
        // with one box, b.txt is never offered, and the window stays open.
        Main().chkLogSaves->setChecked(true);
        m_shown.clear();
        ActionScript script(ActionScript::Presses({"default"}));
        const auto details = Run();

        QCOMPARE(SavedFiles(), QStringList{SavedName("One", "a.txt")});
        QCOMPARE(m_run->Contents(), (QList<QStringList>{{"a.txt"}, {"b.txt"}}));
        QCOMPARE(m_shown, QStringList{NoLogFile});
        QCOMPARE(details->lblCount->text(), QString("2 Messages Found."));
        QVERIFY(details->isVisible());
        QVERIFY(!Main().ProcessingActive);
        details->cmdCancel->click();
        QVERIFY(!details->isVisible());
    }

    // The folder gets its separator for the path; the log names the default
    // folder as the box shows it and the selected one as the run left it.
    void bothFoldersGiveTheSamePathWithOrWithoutSeparator_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("withSeparator");
        QTest::addColumn<bool>("loggedWithSeparator");
        QTest::newRow("default, typed without") << "default" << false << false;
        QTest::newRow("default, typed with") << "default" << true << true;
        QTest::newRow("selected, typed without") << "selected" << false << true;
        QTest::newRow("selected, typed with") << "selected" << true << true;
    }
    void bothFoldersGiveTheSamePathWithOrWithoutSeparator() {
        QFETCH(QString, answer);
        QFETCH(bool, withSeparator);
        QFETCH(bool, loggedWithSeparator);
        // The same folder, with or without a trailing slash, goes both into the main window's save
        // box and into the history that the selected answer uses.
        const QString folder = m_saved->path() + (withSeparator ? "/" : "");
        Main().txtSaveFolder->setEditText(folder);
        WriteSetting("RandomFileFolderList", EncodeHistory({folder}));
        const QString log = m_config.path() + "/saves.txt";
        QFile::remove(log);
        WriteSetting("LogFile", log);
        Main().chkLogSaves->setChecked(true);
        m_run->Deliver("One", {{"a.txt", "a"}});

        ActionScript script(ActionScript::Presses({answer}));
        const auto details = Run();

        QCOMPARE(SavedFiles(), QStringList{SavedName("One", "a.txt")});
        const QString logged = m_saved->path() + (loggedWithSeparator ? "/" : "");
        // Each log line holds the quoted attachment name and the quoted folder, ended by CR LF.
        QCOMPARE(ReadAll(log), "\"a.txt\",\"" + logged.toUtf8() + "\"\r\n");
        if (answer == "selected")
            QCOMPARE(details->txtRandomFileFolder->text(), m_saved->path() + "/");
    }

    void anEmptyFolderLeavesTheWindowWaiting() {
        // With no messages delivered, Start finds nothing: the window stays up with Start disabled
        // and the count empty, and no box appears.
        ActionScript script({});
        const auto details = Run();
        QVERIFY(details->isVisible());
        QVERIFY(!details->cmdActivate->isEnabled());
        QVERIFY(details->lblCount->text().isEmpty());
        QVERIFY(m_shown.isEmpty());
        details->cmdCancel->click();
        QVERIFY(!details->isVisible());
    }
};

QTEST_MAIN(tst_PromptedRun)
#include "tst_promptedrun.moc"
