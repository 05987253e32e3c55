#include "MaildirFixture.h"
#include "mailstore/StoreOptions.h"
#include "shell/DesktopSeams.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// The window on a screen smaller than itself, as a high scale factor makes
// it: it starts at the screen's top left, its menu bar on the screen.
class tst_ScaledScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    MaildirFixture m_mail;

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        m_mail.addFolder("Store/Inbox");
        SetMsgBoxHandler([](const MsgBoxRequest&) { return MsgAnswer::Ok; });
    }

    void aWindowLargerThanTheScreenStartsAtItsTopLeft() {
        frmMain window(
            [root = m_mail.root() + "/Store"] { return OpenNamespace(StoreOptions{{root}}); });
        QVERIFY(window.Form_Load());
        window.show();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(window.frameGeometry().height() > screen.height(),
                 "the screen must be smaller than the window for this test");
        QCOMPARE(window.frameGeometry().topLeft(), screen.topLeft());
        QVERIFY(screen.contains(window.menuBar()->mapToGlobal(QPoint(0, 0))));
    }
};

// The scale factor is read when the application starts.
int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    tst_ScaledScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scaledscreen.moc"
