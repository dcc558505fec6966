/*
 * Tests how the app turns between the portrait size 320x568 and the landscape size 568x320, and
 * which view controllers hear about it. RotatingScreen logs its rotation callbacks under its name,
 * and turn() starts a turn through a keyboard shortcut, a window resize or a new screen size. The
 * tests check that the mask of the top or presented screen decides whether the phone turns, that
 * callbacks arrive in the order size, will, did, that dismissal turns back where the presenter
 * requires it, and that workers never read a half-written screen size. init and cleanup reset the
 * UI, so each test starts in portrait with no screens.
 */
#include "Platform/Core/Dispatch.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Orientation.h"
#include "UiTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>

using namespace pt;

namespace {

// Masks are bit sets with one bit per orientation value; kAllButUpsideDown sets three bits.
constexpr int kPortraitOnly = 1 << Orientation::Portrait;
constexpr int kAllButUpsideDown = (1 << Orientation::Portrait) |
                                  (1 << Orientation::LandscapeRight) |
                                  (1 << Orientation::LandscapeLeft);
constexpr int kLandscapeLeftOnly = 1 << Orientation::LandscapeLeft;

// A screen with a mask of its own that writes the rotation calls it receives into a log.
class RotatingScreen : public ViewController
{
public:
    // The log is borrowed and not owned; each test keeps it as a local that the screens write to.
    RotatingScreen(const QString &name, int mask, QStringList *log)
        : m_name(name), m_mask(mask), m_log(log)
    {
    }

    int supportedInterfaceOrientations() const override { return m_mask; }
    void viewWillTransitionToSize(const QSizeF &size) override
    {
        // Sizes are logged as WxH, e.g. "top size 568x320" when turning to landscape.
        record(QStringLiteral("size %1x%2").arg(size.width()).arg(size.height()));
    }
    void willRotateToInterfaceOrientationDuration(int orientation, double) override
    {
        record(QStringLiteral("will %1").arg(orientation));
    }
    void didRotateFromInterfaceOrientation(int from) override
    {
        // The orientation is logged as a number; a turn from portrait logs "did from 1".
        record(QStringLiteral("did from %1").arg(from));
    }

private:
    void record(const QString &call) { m_log->append(m_name + QLatin1Char(' ') + call); }

    QString m_name;
    int m_mask;
    QStringList *m_log;
};

enum class Trigger { Shortcut, WindowResize, ScreenSize };

void turn(Trigger trigger)
{
    Application &app = Application::shared();
    Window *window = app.keyWindow();
    // Width and height are swapped, so 320x568 becomes 568x320 and a turn from landscape goes back
    // the other way.
    const QSize turned = window->size().transposed();
    switch (trigger) {
    case Trigger::Shortcut:
        // Ctrl+R asks the app to rotate, just as app.rotate() does.
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        break;
    case Trigger::WindowResize:
        // What a window system that overrides the fixed size does.
        window->setMinimumSize(0, 0);
        // The fixed size is lifted first, otherwise resize would be held to it.
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(turned);
        break;
    case Trigger::ScreenSize:
        // This changes the screen, then applyScreenSize passes the new size on to the window and
        // the screens.
        Screen::main().setSize(QSizeF(turned));
        app.applyScreenSize();
        break;
    }
}

} // namespace

class TestRotation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { pt::test::resetUi(); }
    void cleanup() { pt::test::resetUi(); }

    void rotationReachesTheShownScreensOnlyWhereTheTopMaskAllows_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("landscape"); // 0: the phone does not turn
        const QList<QPair<QByteArray, Trigger>> triggers{{"shortcut", Trigger::Shortcut},
                                                         {"window resize", Trigger::WindowResize},
                                                         {"screen size", Trigger::ScreenSize}};
        for (const auto &[name, trigger] : triggers) {
            QTest::newRow(name + ", all but upside down")
                << int(trigger) << kAllButUpsideDown << Orientation::LandscapeRight;
            QTest::newRow(name + ", portrait only") << int(trigger) << kPortraitOnly << 0;
            // Here LandscapeLeft is the only landscape bit, so the turn goes left rather than
            // right.
            QTest::newRow(name + ", the other landscape")
                << int(trigger) << (kPortraitOnly | kLandscapeLeftOnly)
                << Orientation::LandscapeLeft;
        }
    }

    void rotationReachesTheShownScreensOnlyWhereTheTopMaskAllows()
    {
        QFETCH(int, trigger);
        QFETCH(int, mask);
        QFETCH(int, landscape);
        QStringList log;
        // The navigation controller asks its top screen; screens below it hear nothing.
        auto *navigation = new NavigationController(new RotatingScreen("below", mask, &log));
        navigation->pushViewController(new RotatingScreen("top", mask, &log), false);
        Application &app = Application::shared();
        app.setRootViewController(navigation);
        app.keyWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.keyWindow()));
        // The spy counts orientation-change signals, which should be one per real turn and none
        // when the turn is refused.
        QSignalSpy changed(&app, &Application::interfaceOrientationChanged);

        turn(Trigger(trigger));

        // When the mask refuses, the window and the screen stay portrait, the screens hear nothing
        // and no signal is sent.
        if (landscape == 0) {
            QTRY_COMPARE(app.keyWindow()->size(), QSize(320, 568));
            QCOMPARE(Screen::main().size(), QSizeF(320, 568));
            QCOMPARE(app.interfaceOrientation(), Orientation::Portrait);
            QVERIFY2(log.isEmpty(), qPrintable(log.join(", ")));
            QCOMPARE(changed.count(), 0);
            return;
        }
        QTRY_COMPARE(app.keyWindow()->size(), QSize(568, 320));
        QCOMPARE(Screen::main().size(), QSizeF(568, 320));
        QCOMPARE(app.interfaceOrientation(), landscape);
        // Only "top" appears in the log, with size first, then will, then did from portrait.
        QCOMPARE(log, (QStringList{"top size 568x320", QStringLiteral("top will %1").arg(landscape),
                                   "top did from 1"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(navigation->topViewController()->view()->size(), QSize(568, 320));

        // And back to portrait the same way.
        log.clear();
        // The same trigger turns the phone back, and the callbacks come in the same order with the
        // orientations swapped.
        turn(Trigger(trigger));
        QTRY_COMPARE(app.keyWindow()->size(), QSize(320, 568));
        QCOMPARE(app.interfaceOrientation(), Orientation::Portrait);
        QCOMPARE(log, (QStringList{"top size 320x568", "top will 1",
                                   QStringLiteral("top did from %1").arg(landscape)}));
    }

    // A screen presented over everything decides, and it hears the rotation too.
    void presentedScreenDecides()
    {
        QStringList log;
        auto *root = new RotatingScreen("root", kPortraitOnly, &log);
        Application &app = Application::shared();
        app.setRootViewController(root);
        app.keyWindow()->show();
        // The portrait-only root refuses, so rotate returns false without any callbacks.
        QVERIFY(!app.rotate());
        QVERIFY(log.isEmpty());

        root->presentViewController(new RotatingScreen("movie", kAllButUpsideDown, &log), false);
        // Both screens hear each phase, root before movie: all sizes first, then every will, then
        // every did.
        QVERIFY(app.rotate());
        QCOMPARE(log, (QStringList{"root size 568x320", "movie size 568x320", "root will 3",
                                   "movie will 3", "root did from 1", "movie did from 1"}));
    }

    // When the presented screen goes, the phone turns back where the screen now on top
    // does not allow the orientation the presented one left it in.
    void dismissalTurnsBackToWhatThePresenterAllows_data()
    {
        QTest::addColumn<int>("rootMask");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QStringList>("rootCalls");
        QTest::newRow("portrait only: back to portrait")
            << kPortraitOnly << int(Orientation::Portrait)
            << QStringList{"root size 320x568", "root will 1", "root did from 3"};
        QTest::newRow("landscape allowed: stays")
            << kAllButUpsideDown << int(Orientation::LandscapeRight) << QStringList{};
    }
    void dismissalTurnsBackToWhatThePresenterAllows()
    {
        QFETCH(int, rootMask);
        QFETCH(int, orientation);
        QFETCH(QStringList, rootCalls);
        QStringList log;
        auto *root = new RotatingScreen("root", rootMask, &log);
        Application &app = Application::shared();
        app.setRootViewController(root);
        app.keyWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.keyWindow()));
        root->presentViewController(new RotatingScreen("movie", kAllButUpsideDown, &log), false);
        // The movie on top allows landscape, so the shortcut turns the phone to LandscapeRight.
        QTest::keyClick(app.keyWindow(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(app.interfaceOrientation(), int(Orientation::LandscapeRight));
        log.clear();

        bool dismissed = false;
        // The dismissal is not animated, and the next check expects its completion to have run
        // before the call returns.
        root->dismissViewController(false, [&] { dismissed = true; });
        QVERIFY(dismissed);
        QCOMPARE(app.interfaceOrientation(), orientation);
        const QSize size =
            Orientation::isLandscape(orientation) ? QSize(568, 320) : QSize(320, 568);
        QCOMPARE(app.keyWindow()->size(), size);
        QCOMPARE(Screen::main().size(), QSizeF(size));
        QCOMPARE(root->view()->size(), size);
        QCOMPARE(log, rootCalls); // the movie, gone, hears nothing
    }

    // Cells measure on workers against the screen's size while a rotation changes it on the
    // main thread: every read is a whole size, one of the two the phone takes.
    void workersReadWholeSizesWhileThePhoneTurns()
    {
        QStringList log;
        Application &app = Application::shared();
        app.setRootViewController(new RotatingScreen("root", kAllButUpsideDown, &log));
        app.keyWindow()->show();
        // The flag and counters are atomics because three workers share them with the main thread.
        std::atomic<bool> stop = false;
        std::atomic<int> reads = 0;
        std::atomic<int> torn = 0;
        DispatchGroup workers;
        for (int i = 0; i < 3; ++i) {
            // enter is called before each dispatch, so wait cannot return until all three workers
            // have called leave.
            workers.enter();
            Dispatch::global([&] {
                while (!stop) {
                    const QSizeF size = Screen::main().size();
                    // Any read other than the two whole sizes counts as torn, such as a width from
                    // one size paired with a height from the other.
                    if (size != QSizeF(320, 568) && size != QSizeF(568, 320))
                        ++torn;
                    ++reads;
                }
                workers.leave();
            });
        }
        // An even number of turns brings the phone back to portrait, which the last check expects.
        for (int turn = 0; turn < 40; ++turn)
            QVERIFY(app.rotate());
        // QTRY_VERIFY spins the event loop until the workers have read often enough to overlap the
        // rotations.
        QTRY_VERIFY(reads > 100);
        stop = true;
        QVERIFY(workers.wait(std::chrono::seconds(10)));
        QCOMPARE(torn.load(), 0);
        QCOMPARE(app.keyWindow()->size(), QSize(320, 568));
    }

    void aSizeChangeWithoutTurningIsOnlyATransition()
    {
        QStringList log;
        Application &app = Application::shared();
        app.setRootViewController(new RotatingScreen("root", kPortraitOnly, &log));
        // 375x667 is still taller than wide, so it is a size transition only, with no will or did
        // calls.
        Screen::main().setSize(QSizeF(375, 667));
        app.applyScreenSize();
        QCOMPARE(app.keyWindow()->size(), QSize(375, 667));
        QCOMPARE(log, QStringList{"root size 375x667"});
        QCOMPARE(app.interfaceOrientation(), Orientation::Portrait);
    }
};

QTEST_MAIN(TestRotation)
#include "tst_rotation.moc"
