#include "Platform/UI/FirstFrame.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace {

// A window that counts its paints.
class CountingWindow : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

// The call after a window's first frame: once, after the window has painted, and also for a
// window shown long before it was asked.
class TestFirstFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void comesOnceAfterTheFirstPaint_data()
    {
        QTest::addColumn<bool>("exposedBefore");
        QTest::newRow("asked right after show") << false;
        QTest::newRow("asked once the window is on screen") << true;
    }
    void comesOnceAfterTheFirstPaint()
    {
        QFETCH(bool, exposedBefore);
        CountingWindow window;
        window.resize(320, 568);
        window.show();
        if (exposedBefore)
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        int calls = 0;
        int paintsSeen = -1;
        pt::whenFirstFrameShown(&window, [&] {
            ++calls;
            paintsSeen = window.paints;
        });
        QCOMPARE(calls, 0); // never from inside the request
        QTRY_COMPARE(calls, 1);
        QVERIFY(paintsSeen >= 1);
        window.update();
        QTest::qWait(50);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestFirstFrame)
#include "tst_firstframe.moc"
