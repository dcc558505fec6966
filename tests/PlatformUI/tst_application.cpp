/*
 * Tests the application's life cycle and main screen through the key window. A screen description
 * given as text sets the key window's size and the screen's scale. Hiding, showing or minimising
 * the key window moves the application between background and foreground. Closing the window
 * terminates the application exactly once, and tearing the window down reports nothing at all.
 * Signal spies count didEnterBackground, willEnterForeground and willTerminate. QTRY_COMPARE waits
 * wherever a report may arrive through the event loop.
 */
#include "UiTestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace pt;

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so each screenSizeFromText row starts
    // from the same screen: 320 by 568 at scale 2, as the rejected rows show.
    void init() { pt::test::resetUi(); }

    void windowTakesTheMainScreenSize()
    {
        // The key window follows the main screen, so its size becomes 375 by 667, not that size
        // multiplied by the scale 3.
        QVERIFY(Screen::main().setFromText("375x667@3"));
        Window *window = Application::shared().keyWindow();
        QCOMPARE(window->size(), QSize(375, 667));
        QCOMPARE(Screen::main().scale(), 3.0);
    }

    void screenSizeFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("size and scale") << "414x736@3" << true << QSizeF(414, 736) << 3.0;
        // Without "@" only the size changes, and the scale stays at the 2.0 the reset left.
        QTest::newRow("size only keeps the scale")
            << "768x1024" << true << QSizeF(768, 1024) << 2.0;
        // A rejected text returns false and leaves both size and scale at the reset values.
        QTest::newRow("garbage") << "big" << false << QSizeF(320, 568) << 2.0;
        // A zero width is rejected even though the text has the full form.
        QTest::newRow("zero width") << "0x568@2" << false << QSizeF(320, 568) << 2.0;
    }

    void screenSizeFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QSizeF, size);
        QFETCH(qreal, scale);
        QCOMPARE(Screen::main().setFromText(text), accepted);
        QCOMPARE(Screen::main().size(), size);
        QCOMPARE(Screen::main().scale(), scale);
    }

    void hidingAndShowingTheWindowMovesBetweenBackgroundAndForeground()
    {
        Application &app = Application::shared();
        QSignalSpy background(&app, &Application::didEnterBackground);
        QSignalSpy foreground(&app, &Application::willEnterForeground);
        Window *window = app.keyWindow();
        window->show();
        QCOMPARE(background.count(), 0);
        QCOMPARE(foreground.count(), 0); // the first showing is no return

        window->hide();
        // The hide report may come through the event loop, so the count is awaited rather than
        // read at once.
        QTRY_COMPARE(background.count(), 1);
        QCOMPARE(app.state(), Application::State::Background);
        window->show();
        QTRY_COMPARE(foreground.count(), 1);
        QCOMPARE(app.state(), Application::State::Active);

        // Minimising counts as leaving; losing focus does not.
        // (the offscreen platform cannot minimise, so the window system's report is simulated)
        Q_EMIT window->windowHandle()->visibilityChanged(QWindow::Minimized);
        // Emitting the native window's visibilityChanged directly is counted with no wait.
        QCOMPARE(background.count(), 2);
        Q_EMIT window->windowHandle()->visibilityChanged(QWindow::Windowed);
        QCOMPARE(foreground.count(), 2);
        QWindow other;
        other.show();
        other.requestActivate();
        // Activating another window takes focus from the key window but adds no background entry.
        QCOMPARE(background.count(), 2);
    }

    void terminationHappensOnceAndEndsTheLifeCycle()
    {
        Application &app = Application::shared();
        QSignalSpy terminate(&app, &Application::willTerminate);
        QSignalSpy background(&app, &Application::didEnterBackground);
        Window *window = app.keyWindow();
        window->show();
        window->close();
        // Closing the shown key window terminates the application at once.
        QCOMPARE(terminate.count(), 1);
        app.terminate();
        app.sendLifeCycleEvent(Application::LifeCycleEvent::DidEnterBackground);
        // After termination, a second terminate call and a background event are both ignored, so
        // no signal is emitted again.
        QCOMPARE(terminate.count(), 1);
        QCOMPARE(background.count(), 0);
    }

    void windowTeardownIsNoBackgroundEntry_data()
    {
        QTest::addColumn<bool>("throughReset");
        QTest::newRow("window deleted") << false;
        QTest::newRow("application reset at exit") << true;
    }

    // The native window reports itself hidden as it goes; that report must neither reach a
    // half-destroyed Window nor count as the member leaving the application.
    void windowTeardownIsNoBackgroundEntry()
    {
        QFETCH(bool, throughReset);
        Application &app = Application::shared();
        QSignalSpy background(&app, &Application::didEnterBackground);
        Window *window = app.keyWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QSignalSpy forwarded(window, &Window::visibilityChanged);
        // The two data rows tear the window down in different ways: through the application's
        // reset, or by deleting the window directly.
        if (throughReset)
            app.resetForTests();
        else
            delete window;
        // Delivers any queued hide report before the counts are checked.
        QCoreApplication::processEvents();
        QCOMPARE(forwarded.count(), 0);
        QCOMPARE(background.count(), 0);
        // The application stays Active because teardown is not treated as leaving.
        QCOMPARE(app.state(), Application::State::Active);
    }

    void testHookDeliversEventsLikeTheWindow()
    {
        Application &app = Application::shared();
        QSignalSpy background(&app, &Application::didEnterBackground);
        QSignalSpy foreground(&app, &Application::willEnterForeground);
        app.sendLifeCycleEvent(
            Application::LifeCycleEvent::WillEnterForeground); // not in background
        QCOMPARE(foreground.count(), 0);
        app.sendLifeCycleEvent(Application::LifeCycleEvent::DidEnterBackground);
        // A second background entry while already there is dropped, so the count stays at 1, just
        // as the window reports it.
        app.sendLifeCycleEvent(Application::LifeCycleEvent::DidEnterBackground);
        QCOMPARE(background.count(), 1);
        app.sendLifeCycleEvent(Application::LifeCycleEvent::WillEnterForeground);
        QCOMPARE(foreground.count(), 1);
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
