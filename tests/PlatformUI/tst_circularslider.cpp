/*
 * Tests the ring slider: where values sit on the ring and back, clamping of values the program
 * sets, the signal sequences a drag produces, the handling of a drag across the top, and the
 * accessibility interface. makeSlider builds a 200 by 200 slider over 0..60 centred at (100,100)
 * with ring radius 95. signalLog collects touchDown, valueChanged and the two touch-up signals
 * into one list, so a test can compare their order.
 */
#include "Platform/UI/CircularSlider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QSignalSpy>
#include <QTest>

using pt::CircularSlider;

// The ring slider: where values stand on the ring, what a drag reports, and what an assistive
// technology sees and can do.
class TestCircularSlider : public QObject
{
    Q_OBJECT

private:
    // A 200 by 200 slider over 0..60, ring 5 wide with the big handle (10): radius 95.
    std::unique_ptr<CircularSlider> makeSlider()
    {
        auto slider = std::make_unique<CircularSlider>();
        slider->setFrame(QRectF(0, 0, 200, 200));
        slider->setHandleType(CircularSlider::HandleType::BigCircle);
        slider->setMaximumValue(60);
        return slider;
    }

    // The connections use the slider as context, so they end with the slider, and the list pointer
    // must outlive it.
    static void signalLog(CircularSlider *slider, QStringList *log)
    {
        QObject::connect(slider, &CircularSlider::touchDown, slider,
                         [log] { log->append(QStringLiteral("down")); });
        QObject::connect(slider, &CircularSlider::valueChanged, slider,
                         [log](double value) { log->append(QString::number(value)); });
        QObject::connect(slider, &CircularSlider::touchUpInside, slider,
                         [log] { log->append(QStringLiteral("up inside")); });
        QObject::connect(slider, &CircularSlider::touchUpOutside, slider,
                         [log] { log->append(QStringLiteral("up outside")); });
    }

private Q_SLOTS:
    void valuesRunClockwiseFromTheTop_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QPointF>("point");
        // Value 0 lies straight above the centre at 100 minus 95, giving (100,5). 15 is a quarter
        // of 60, so it sits 90 degrees clockwise at (195,100).
        QTest::newRow("minimum at the top") << 0.0 << QPointF(100, 5);
        QTest::newRow("a quarter at the right") << 15.0 << QPointF(195, 100);
        QTest::newRow("half at the bottom") << 30.0 << QPointF(100, 195);
        QTest::newRow("three quarters at the left") << 45.0 << QPointF(5, 100);
    }
    void valuesRunClockwiseFromTheTop()
    {
        QFETCH(double, value);
        QFETCH(QPointF, point);
        auto slider = makeSlider();
        QCOMPARE(slider->handleDiameter(), 10.0);
        QCOMPARE(slider->ringRadius(), 95.0);
        const QPointF at = slider->pointForValue(value);
        // On failure, prints the point actually computed.
        QVERIFY2(QLineF(at, point).length() < 1e-6,
                 qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        // valueForPoint inverts pointForValue at each of the four points.
        QVERIFY(qAbs(slider->valueForPoint(point) - value) < 1e-6);
    }

    // Values the program sets are clamped and, unlike touches, not reported.
    void programmaticValuesAreClampedAndSilent()
    {
        auto slider = makeSlider();
        QSignalSpy changes(slider.get(), &CircularSlider::valueChanged);
        // 61.4 is clamped to the maximum of 60.
        slider->setValue(61.4);
        QCOMPARE(slider->value(), 60.0);
        // NaN leaves the value unchanged at 60 rather than moving it to either bound.
        slider->setValue(qQNaN());
        QCOMPARE(slider->value(), 60.0);
        slider->setValue(-3);
        QCOMPARE(slider->value(), 0.0);
        // A lower maximum bounds later values: 45 becomes 30.
        slider->setMaximumValue(30);
        slider->setValue(45);
        QCOMPARE(slider->value(), 30.0);
        // None of these setValue calls emitted valueChanged.
        QCOMPARE(changes.count(), 0);
        slider->setMaximumValue(60);
        // A zero range holds only its minimum.
        slider->setMaximumValue(0);
        // With minimum and maximum both 0, any value collapses to 0.
        slider->setValue(5);
        QCOMPARE(slider->value(), 0.0);
    }

    void aDragReportsTouchesAndValues()
    {
        auto slider = makeSlider();
        QStringList log;
        signalLog(slider.get(), &log);
        // The press lands on the quarter point, so the press itself reports 15 right after "down".
        // The move to the bottom then reports 30, and a release inside the frame gives "up
        // inside".
        QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(195, 100));
        QTest::mouseMove(slider.get(), QPoint(100, 195));
        QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(100, 195));
        QCOMPARE(log, (QStringList{"down", "15", "30", "up inside"}));

        log.clear();
        QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(5, 100));
        // x 250 lies outside the 200-wide frame, so the release gives "up outside". With no move,
        // the only value is 45 from the press.
        QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(250, 100));
        QCOMPARE(log, (QStringList{"down", "45", "up outside"}));
    }

    // Dragging on past the top does not jump from the end to the start (or back).
    void aDragAcrossTheTopStopsAtTheEnd()
    {
        auto slider = makeSlider();
        // (40,30) is about 40.6 degrees anticlockwise of the top, about 53.2 of 60.
        QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(40, 30)); // near the end
        QVERIFY(slider->value() > 50);
        QTest::mouseMove(slider.get(), QPoint(150, 20)); // past the top
        // (150,20) maps to about 5.3, but crossing the top from near the end pins the value to the
        // maximum instead of wrapping.
        QCOMPARE(slider->value(), 60.0);
        QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(150, 20));

        QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(150, 20)); // near the start
        QVERIFY(slider->value() < 10);
        QTest::mouseMove(slider.get(), QPoint(40, 30));
        // The reverse crossing pins the value to the minimum.
        QCOMPARE(slider->value(), 0.0);
        QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(40, 30));
    }

    void accessibleAsASlider()
    {
        auto slider = makeSlider();
        slider->setAccessibleName(QStringLiteral("Position in the track"));
        slider->setValue(30);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(slider.get());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Slider);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Position in the track"));
        QAccessibleValueInterface *value = accessible->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toDouble(), 30.0);
        QCOMPARE(value->minimumValue().toDouble(), 0.0);
        QCOMPARE(value->maximumValue().toDouble(), 60.0);
        // The step is 3 on this 0..60 range, which the increase below applies: 30 becomes 33.
        QCOMPARE(value->minimumStepSize().toDouble(), 3.0);

        // Increase and decrease act as a whole touch, so that a screen that acts on touches
        // (the player seeks only under a finger) does the same for them.
        QStringList log;
        signalLog(slider.get(), &log);
        QAccessibleActionInterface *actions = accessible->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
        actions->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(log, (QStringList{"down", "33", "up inside"}));
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        // Like the decrease action, setting the value through the interface is logged as a whole
        // touch.
        value->setCurrentValue(12.0);
        QCOMPARE(slider->value(), 12.0);
        // Three entries each: down, the value and up inside, for the increase, the decrease and
        // the set.
        QCOMPARE(log.size(), 9);
    }
};

QTEST_MAIN(TestCircularSlider)
#include "tst_circularslider.moc"
