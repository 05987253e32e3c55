#include "shell/PaintGate.h"

#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

// A window that counts how often it is painted and how many of the clicks
// waiting for it were let in.
class CountingWindow : public QWidget {
public:
    int paints = 0;
    int clicksLetIn = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class tst_PaintGate : public QObject {
    Q_OBJECT

private slots:
    // A run steps fifty times, each step changing the window, with a click
    // waiting before every step.
    void oneFrameCoversEveryStepWithinIt_data() {
        QTest::addColumn<int>("frameMilliseconds");
        QTest::addColumn<int>("frames");
        QTest::newRow("steps slower than the display") << 0 << 50;
        QTest::newRow("all steps within one frame") << 3600 * 1000 << 1;
    }
    void oneFrameCoversEveryStepWithinIt() {
        QFETCH(int, frameMilliseconds);
        QFETCH(int, frames);
        CountingWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.paints = 0;

        PaintGate gate{std::chrono::milliseconds(frameMilliseconds)};
        for (int step = 0; step < 50; ++step) {
            window.update();
            QTimer::singleShot(0, &window, [&window] { ++window.clicksLetIn; });
            gate.Pace();
        }
        QCOMPARE(window.paints, frames);
        QCOMPARE(window.clicksLetIn, frames);
    }
};

QTEST_MAIN(tst_PaintGate)
#include "tst_paintgate.moc"
