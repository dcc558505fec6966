#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "View/Audio/AudioViewController.h"
#include "tests/AudioScreens/AudioScreenFixture.h"
#include "tests/AudioService/PlaylistFixture.h"

#include <QScopeGuard>
#include <QTest>

using namespace pt;
using pt::test::AudioScreenFixture;
using pt::test::DockHost;
namespace Note = AudioServiceNotification;

// The mini player in a host's toolbar: where it stands, what it shows, how it looks while
// pressed, and how it follows the player.
class TestAudioDock : public QObject
{
    Q_OBJECT

private:
    std::optional<AudioScreenFixture> m_fixture;
    AudioScreenFixture &fixture() { return *m_fixture; }

private Q_SLOTS:
    void init() { m_fixture.emplace(); }
    void cleanup() { m_fixture.reset(); }

    void layoutInAPhoneWideToolbar()
    {
        fixture().startPlaying(makePlaylist(2), 1);
        fixture().engine().position = 65.2;
        auto *host = new DockHost;
        NavigationController *navigation = fixture().show(host);
        QVERIFY(!navigation->isToolbarHidden());
        AudioDock *dock = AudioDock::dockInNavigationController(navigation);
        QVERIFY(dock);
        QCOMPARE(dock->tag(), AudioDock::staticTag);
        NotificationCenter::defaultCenter().post(Note::AmountPlayedChange, 65.2);
        dock->layoutIfNeeded();

        QCOMPARE(navigation->toolbar()->frame(), QRectF(0, 568 - 44, 320, 44));
        QCOMPARE(dock->frame(), QRectF(0, 0, 320, 44));
        QCOMPARE(dock->button()->frame(), QRectF(0, 0, 320, 44));
        QCOMPARE(dock->icon()->frame(), QRectF(10, 0, 44, 44));
        QCOMPARE(dock->icon()->text(), QStringLiteral("△"));
        const QRectF duration = dock->duration()->frame();
        QCOMPARE(duration.right(), 310.0);
        QCOMPARE(duration.height(), 44.0);
        QVERIFY(duration.width() >= dock->duration()->sizeThatFits(QSizeF(320, 44)).width());
        const QRectF title = dock->title()->frame();
        QCOMPARE(title.center().x(), 160.0);
        QVERIFY(title.left() >= 54 && title.right() <= duration.left());
        QCOMPARE(dock->title()->text(), QStringLiteral("2. Track 2"));
        QCOMPARE(dock->duration()->text(), QStringLiteral("1:05"));
        QCOMPARE(dock->duration()->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    // A title too long for the bar keeps centred and gives way before the played time does.
    void longTitleShrinksBetweenIconAndTime()
    {
        PlaylistPtr playlist = makePlaylist(1);
        playlist->tracks().first()->setTitle(QString(80, QLatin1Char('W')));
        fixture().startPlaying(playlist);
        fixture().engine().position = 3605;
        NavigationController *navigation = fixture().show(new DockHost);
        AudioDock *dock = AudioDock::dockInNavigationController(navigation);
        dock->updateView();
        dock->layoutIfNeeded();
        const QRectF title = dock->title()->frame();
        QCOMPARE(title.center().x(), 160.0);
        QVERIFY(title.left() >= 54);
        QVERIFY(title.right() <= dock->duration()->frame().left());
        QCOMPARE(dock->duration()->text(), QStringLiteral("60:05"));
        QCOMPARE(dock->duration()->frame().right(), 310.0);
    }

    // Every refresh lets the host show the bar while the player plays and hide it otherwise.
    void theToolbarFollowsThePlayer()
    {
        fixture().startPlaying(makePlaylist(2));
        auto *host = new DockHost;
        NavigationController *navigation = fixture().show(host);
        QVERIFY(!navigation->isToolbarHidden());
        const int before = host->stateChanges;
        fixture().engine().report(AudioEngineState::Paused);
        QVERIFY(navigation->isToolbarHidden());
        fixture().engine().report(AudioEngineState::Playing);
        QVERIFY(!navigation->isToolbarHidden());
        QCOMPARE(host->stateChanges, before + 2);
        // The same dock all along.
        QCOMPARE(navigation->toolbar()->findChildren<AudioDock *>().size(), 1);
    }

    // Pressed, the dock takes the selected styles; sliding off restores them; a tap restores
    // them and opens the player.
    void pressedLookAndTap()
    {
        fixture().startPlaying(makePlaylist(2));
        auto *host = new DockHost;
        NavigationController *navigation = fixture().show(host);
        AudioDock *dock = AudioDock::dockInNavigationController(navigation);
        const QColor normal = dock->title()->textColor();
        const QColor iconNormal = dock->icon()->textColor();
        QTest::mousePress(dock->button(), Qt::LeftButton);
        QVERIFY(qAbs(dock->title()->textColor().alphaF() - normal.alphaF() * 0.6) < 0.01);
        QVERIFY(qAbs(dock->icon()->textColor().alphaF() - iconNormal.alphaF() * 0.6) < 0.01);
        QTest::mouseRelease(dock->button(), Qt::LeftButton, {}, QPoint(-20, -20));
        QCOMPARE(dock->title()->textColor(), normal);
        QCOMPARE(host->openRequests, 0);

        QTest::mouseClick(dock->button(), Qt::LeftButton);
        QCOMPARE(host->openRequests, 1);
        QCOMPARE(dock->title()->textColor(), normal);
        QVERIFY(qobject_cast<AudioViewController *>(navigation->topViewController()));
    }

    // A host replaced with the whole stack (sign-out) still hears the player while it slides
    // away, and is still the dock's delegate; it no longer decides what the toolbar shows.
    void aHostOffTheStackShowsNothing()
    {
        fixture().startPlaying(makePlaylist(2));
        auto *host = new DockHost;
        NavigationController *navigation = fixture().show(host);
        QVERIFY(!navigation->isToolbarHidden());
        Animation::setInstant(false);
        const auto instantBack = qScopeGuard([] { Animation::setInstant(true); });
        auto *welcome = new ViewController; // hosts no dock
        navigation->setViewControllers({welcome}, true);
        navigation->setToolbarHidden(true, true);
        const int before = host->stateChanges;
        NotificationCenter::defaultCenter().post(Note::AmountPlayedChange, 1.0);
        QCOMPARE(host->stateChanges, before + 1); // it heard the refresh...
        QVERIFY(navigation->isToolbarHidden());   // ...and the toolbar stays hidden
        navigation->finishTransition();
        NotificationCenter::defaultCenter().post(Note::AmountPlayedChange, 2.0);
        QVERIFY(navigation->isToolbarHidden());

        // A host on the stack, also one shown inside another screen, still shows it.
        auto *container = new ViewController;
        auto *inner = new DockHost(QStringLiteral("inner"));
        container->addChildViewController(inner);
        navigation->pushViewController(container, false);
        inner->showAudioDock();
        QVERIFY(!navigation->isToolbarHidden());
    }

    // A host that has gone is no longer the dock's delegate.
    void aHostThatWentIsForgotten()
    {
        fixture().startPlaying(makePlaylist(2));
        auto *first = new DockHost(QStringLiteral("first"));
        NavigationController *navigation = fixture().show(first);
        AudioDock *dock = AudioDock::dockInNavigationController(navigation);
        auto second = std::make_unique<DockHost>(QStringLiteral("second"));
        dock->setDelegate(second.get());
        QCOMPARE(dock->delegate(), static_cast<AudioDockDelegate *>(second.get()));
        second.reset(); // gone without another host appearing
        QVERIFY(!dock->delegate());
        const int before = first->stateChanges;
        fixture().engine().report(AudioEngineState::Playing); // a refresh without a host
        QCOMPARE(first->stateChanges, before);
    }
};

QTEST_MAIN(TestAudioDock)
#include "tst_audiodock.moc"
