/*
 * Tests the per-message processor window built from a PromptedRunFixture's main window, whose date
 * range, folder and save folder it copies when it is constructed. ActionScript supplies what
 * happens each time the action dialog is offered an attachment, and records the names offered.
 * m_shown collects the texts of message boxes, each answered Ok. The folder history setting is
 * blanked before each fixture is built, so runs start from an empty history unless a test writes
 * one.
 */
#include "ActionScript.h"
#include "PromptedRunFixture.h"
#include "shell/DesktopSeams.h"
#include "shell/HistoryList.h"
#include "shell/Settings.h"
#include "shell/Twips.h"
#include "shell/frmEmailDetails.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class tst_EmailDetails : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QTemporaryDir m_saved;
    std::unique_ptr<PromptedRunFixture> m_run;
    QStringList m_shown;

    // The fixture's main window, which each processor window is built from.
    frmMain& Main() { return *m_run->window; }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_shown << request.text;
            return MsgAnswer::Ok;
        });
    }

    void init() {
        // Blanked before the fixture exists, so the fixture starts from an empty history.
        WriteSetting("RandomFileFolderList", "");
        m_run = std::make_unique<PromptedRunFixture>(m_saved.path());
        m_shown.clear();
    }

    void cleanup() { m_run.reset(); }

    void theLoadCopiesTheRunsSettings_data() {
        QTest::addColumn<bool>("dateRange");
        QTest::newRow("date range off") << false;
        QTest::newRow("date range on") << true;
    }
    void theLoadCopiesTheRunsSettings() {
        QFETCH(bool, dateRange);
        Main().chkDateRange->setChecked(dateRange);
        Main().StartDateText = "03/08/2005";
        Main().ThruDateText = "04/01/2005";
        Main().move(300, 200);

        frmEmailDetails details(Main());
        // Changed after construction; the label below still shows the old text, so the dates were
        // copied at load.
        Main().StartDateText = "later";

        // isVisibleTo because the window is never shown here.
        QCOMPARE(details.lblGeneral[7]->isVisibleTo(&details), dateRange);
        QCOMPARE(details.lblGeneral[7]->text(),
                 QString("Received between the dates of 03/08/2005 and 04/01/2005"));
        QCOMPARE(details.txtFolderBeingProcessed->text(), QString("Store/Work"));
        QCOMPARE(details.txtSaveFolder->text(), m_saved.path());
        // Placed 80 by 60 twips from the main window's position, with its size given in twips too.
        QCOMPARE(details.pos(), Main().pos() + QPoint(Twips(80), Twips(60)));
        QCOMPARE(details.size(), TwipsSize(10050, 8955));
        QVERIFY(details.windowFlags() & Qt::FramelessWindowHint);
    }

    void cancelBeforeStartClosesTheWindow() {
        m_run->Deliver("One", {{"a.txt", "a"}});
        ActionScript script({});
        frmEmailDetails details(Main());
        // Queued, so the click lands inside exec's event loop and exec returns Rejected.
        QMetaObject::invokeMethod(details.cmdCancel, &QPushButton::click, Qt::QueuedConnection);
        QCOMPARE(details.exec(), int(QDialog::Rejected));
        QVERIFY(script.offers.isEmpty());
        QVERIFY(details.lblCount->text().isEmpty());
        // The attachment is still there, so cancelling before Start changes nothing.
        QCOMPARE(m_run->Contents(), QList<QStringList>{{"a.txt"}});
    }

    // The window becomes active again whenever the action dialog closes;
    // Start must stay off until the run is over.
    void noSecondRunStartsInsideARun() {
        m_run->Deliver("One", {{"a.txt", "a"}, {"b.txt", "b"}});
        frmEmailDetails details(Main());
        QList<bool> startUsable;
        // Runs once per offer: it sends the activation that closing a dialog would cause, records
        // whether Start is usable, tries Start, then answers the offer with
        // cmdAttachmentAction[3].
        const auto activateAndTryStart = [&](frmFullActions& dialog) {
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&details, &activate);
            startUsable << details.cmdActivate->isEnabled();
            details.cmdActivate->click();
            dialog.cmdAttachmentAction[3]->click();
        };
        ActionScript script({activateAndTryStart, activateAndTryStart});
        details.show();
        details.cmdActivate->click();
        // Start stayed off at both offers, and exactly two names were offered, so the extra clicks
        // started no nested run.
        QCOMPARE(startUsable, (QList<bool>{false, false}));
        QCOMPARE(script.OfferedNames(), (QStringList{"a.txt", "b.txt"}));
        QCOMPARE(m_shown, QStringList{"All eMails have been checked!"});
    }

    void enterOnStartStartsTheRun() {
        m_run->Deliver("One", {{"a.txt", "a"}});
        ActionScript script(ActionScript::Presses({"skip"}));
        frmEmailDetails details(Main());
        details.show();
        QVERIFY(QTest::qWaitForWindowActive(&details));
        // Start holds the focus once the window is active, so Return goes to it.
        QCOMPARE(details.focusWidget(), details.cmdActivate);
        QTest::keyClick(details.cmdActivate, Qt::Key_Return);
        QCOMPARE(script.OfferedNames(), QStringList{"a.txt"});
    }

    // The action dialog keeps the folder history; closing the window never
    // shortens it.
    void closingTheWindowKeepsTheFolderHistory() {
        WriteSetting("RandomFileFolderList", EncodeHistory({"/a/", "/b/", "/c/"}));
        m_run->Deliver("One", {{"a.txt", "a"}});
        ActionScript script({[](frmFullActions& dialog) {
            dialog.txtRandomFileFolder->setEditText("/typed/");
            dialog.cmdAttachmentAction[3]->click();
        }});
        frmEmailDetails details(Main());
        details.show();
        details.cmdActivate->click();
        // The window closes itself once the run ends.
        QVERIFY(!details.isVisible());
        QCOMPARE(details.txtRandomFileFolder->text(), QString("/typed/"));
        // The typed folder goes to the front, and the older entries all stay, in their order.
        QCOMPARE(DecodeHistory(ReadSetting("RandomFileFolderList", "")),
                 (QStringList{"/typed/", "/a/", "/b/", "/c/"}));
    }
};

QTEST_MAIN(tst_EmailDetails)
#include "tst_emaildetails.moc"
