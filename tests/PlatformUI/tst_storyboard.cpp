/*
 * Exercises StoryboardRegistry and Storyboard: placeholder storyboards for known names, replacing
 * them by registration, named scenes, interface loaders, and segues that run prepare before the
 * destination is pushed or presented. RecordingController instances write their events into the
 * test's log, which the segue test reads to check their order. init resets the UI and clears the
 * log before every test, since the registry, Application and Device are reached through shared
 * instances that outlive a single test. The last test pins how Device picks a segue name from the
 * system version.
 */
#include "Platform/UI/NavigationController.h"
#include "UiTestSupport.h"

#include <QTest>

using namespace pt;
using pt::test::RecordingController;

// Registers SegueKind with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(pt::SegueKind)

class TestStoryboard : public QObject
{
    Q_OBJECT

private:
    // Event lines such as "Discover:prepare:Detail"; each factory below passes its address to the
    // controllers it makes.
    QStringList log;

private Q_SLOTS:
    void init()
    {
        pt::test::resetUi();
        log.clear();
    }

    void placeholdersExistForEveryStoryboardName()
    {
        // Each placeholder's initial screen is titled with its storyboard's name and points back
        // to that storyboard.
        for (const QString &name : StoryboardRegistry::placeholderNames()) {
            auto screen = StoryboardRegistry::shared().instantiateInitialViewController(name);
            QVERIFY2(screen, qPrintable(name));
            QCOMPARE(screen->title(), name);
            QCOMPARE(screen->storyboard()->name(), name);
        }
        // A name that is neither registered nor a placeholder gives a null controller.
        QVERIFY(!StoryboardRegistry::shared().instantiateInitialViewController("Nowhere"));
    }

    void registeringByNameReplacesThePlaceholder()
    {
        // registerStoryboard hands back a reference that stays usable for setting scenes further
        // down.
        Storyboard &launch = StoryboardRegistry::shared().registerStoryboard("Launch");
        launch.setInitialScene(
            "Welcome", [this] { return std::make_unique<RecordingController>("Welcome", &log); });
        auto first = StoryboardRegistry::shared().instantiateInitialViewController("Launch");
        QCOMPARE(first->objectName(), QStringLiteral("Welcome"));

        // Setting the initial scene again replaces the first one, so the next instance is
        // Welcome2.
        launch.setInitialScene(
            "Welcome2", [this] { return std::make_unique<RecordingController>("Welcome2", &log); });
        QCOMPARE(
            StoryboardRegistry::shared().instantiateInitialViewController("Launch")->objectName(),
            QStringLiteral("Welcome2"));

        // A named scene is found by its identifier, alongside the initial one.
        Storyboard &login = StoryboardRegistry::shared().registerStoryboard("Login");
        login.registerScene("UpdatePassword", [this] {
            return std::make_unique<RecordingController>("Update", &log);
        });
        QCOMPARE(login.instantiateViewController("UpdatePassword")->objectName(),
                 QStringLiteral("Update"));
        QVERIFY(!login.instantiateViewController("Missing"));
        // Login got no initial scene of its own, so its initial controller still carries the
        // storyboard's name as title.
        QCOMPARE(login.instantiateInitialViewController()->title(), QStringLiteral("Login"));
    }

    void interfaceFilesAreRegisteredByName()
    {
        QObject owner;
        QObject *seenOwner = nullptr;
        // The loader receives whatever owner was given to loadInterface; the test records it to
        // prove it is passed through.
        StoryboardRegistry::shared().registerInterface("EssentialsDiscoverEmpty", [&](QObject *o) {
            seenOwner = o;
            auto widget = std::make_unique<QWidget>();
            widget->setObjectName("empty");
            return widget;
        });
        auto view = StoryboardRegistry::shared().loadInterface("EssentialsDiscoverEmpty", &owner);
        QVERIFY(view);
        QCOMPARE(view->objectName(), QStringLiteral("empty"));
        QCOMPARE(seenOwner, &owner);
        // An unregistered name gives null, and the owner argument may be left out.
        QVERIFY(!StoryboardRegistry::shared().loadInterface("Unknown"));
    }

    void segueCallsPrepareThenShowsTheDestination_data()
    {
        QTest::addColumn<SegueKind>("kind");
        QTest::newRow("push") << SegueKind::Push;
        QTest::newRow("modal") << SegueKind::Modal;
    }

    void segueCallsPrepareThenShowsTheDestination()
    {
        QFETCH(SegueKind, kind);
        Storyboard &essentials = StoryboardRegistry::shared().registerStoryboard("Essentials");
        essentials.setInitialScene(
            "Discover", [this] { return std::make_unique<RecordingController>("Discover", &log); });
        essentials.registerScene(
            "Detail", [this] { return std::make_unique<RecordingController>("Detail", &log); });
        // The segue named Detail leads to the Detail scene with the kind taken from the data row.
        essentials.registerSegue("Detail", {"Detail", {}, kind});

        // The cast holds because the Essentials initial scene was just set to make a
        // RecordingController; release hands the controller over to the navigation controller.
        auto *discover = static_cast<RecordingController *>(
            StoryboardRegistry::shared().instantiateInitialViewController("Essentials").release());
        auto *nav = new NavigationController(discover);
        Application::shared().setRootViewController(nav);
        Application::shared().keyWindow()->show();
        // Cleared after the window is shown so only events caused by the segue are checked.
        log.clear();

        // The sender "42" must reach prepare, as lastSender shows below.
        QVERIFY(discover->performSegueWithIdentifier("Detail", QStringLiteral("42")));
        QCOMPARE(discover->lastSegue, QStringLiteral("Detail"));
        QCOMPARE(discover->lastSender.toString(), QStringLiteral("42"));
        QCOMPARE(discover->preparedDestination, QStringLiteral("Detail"));
        // prepare runs before the destination loads or appears
        QCOMPARE(log.first(), QStringLiteral("Discover:prepare:Detail"));
        QVERIFY(log.contains("Detail:didAppear"));
        // A push adds to the navigation stack; a modal segue leaves the stack alone and presents
        // from the source screen.
        if (kind == SegueKind::Push) {
            QCOMPARE(nav->viewControllers().size(), 2);
            QCOMPARE(nav->topViewController()->objectName(), QStringLiteral("Detail"));
            // The pushed controller also keeps a pointer to the storyboard it came from.
            QCOMPARE(nav->topViewController()->storyboard(), &essentials);
        } else {
            QCOMPARE(nav->viewControllers().size(), 1);
            QCOMPARE(discover->presentedViewController()->objectName(), QStringLiteral("Detail"));
        }
    }

    void unknownSegueLeavesTheScreenWhereItIs()
    {
        auto *screen =
            StoryboardRegistry::shared().instantiateInitialViewController("Essentials").release();
        auto *nav = new NavigationController(screen);
        Application::shared().setRootViewController(nav);
        // The warning is expected, and QTest fails the test if it never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No segue"));
        // Nowhere is not a registered segue, so the call returns false and neither pushes nor
        // presents.
        QVERIFY(!screen->performSegueWithIdentifier("Nowhere", {}));
        QCOMPARE(nav->viewControllers().size(), 1);
        QVERIFY(!screen->presentedViewController());
    }

    void segueNamesFollowTheSystemVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("segue");
        // The rows pin the rule: a leading number of 8 or above gives Detail, while anything
        // below, an empty text or text before the number gives DetailLegacy.
        QTest::newRow("7.1") << "7.1"
                             << "DetailLegacy";
        QTest::newRow("7.1.2") << "7.1.2"
                               << "DetailLegacy";
        QTest::newRow("8.0") << "8.0"
                             << "Detail";
        QTest::newRow("17.0") << "17.0"
                              << "Detail";
        // The major part is compared as a number: 10 is above 8 though "10" sorts before "8" as
        // text.
        QTest::newRow("10 beats 8 as a number") << "10.3"
                                                << "Detail";
        QTest::newRow("not a number") << ""
                                      << "DetailLegacy";
        // Leading whitespace is skipped, and "8." still reads as 8.
        QTest::newRow("leading space") << " 8.1"
                                       << "Detail";
        QTest::newRow("a dot without a fraction") << "8."
                                                  << "Detail";
        // 7.99 stays below 8, so the fraction is not read as a number that could lift the version.
        QTest::newRow("7.99 is below 8") << "7.99"
                                         << "DetailLegacy";
        QTest::newRow("text before the number") << "v9"
                                                << "DetailLegacy";
    }

    void segueNamesFollowTheSystemVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, segue);
        Device::current().setSystemVersion(version);
        QCOMPARE(Device::current().segueName("Detail"), segue);
    }
};

QTEST_MAIN(TestStoryboard)
#include "tst_storyboard.moc"
