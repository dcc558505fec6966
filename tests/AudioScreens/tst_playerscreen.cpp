#include "Platform/UI/Button.h"
#include "Platform/UI/CircularSlider.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Utility/UI/ArtworkBackground.h"
#include "View/Audio/AudioViewController.h"
#include "tests/AudioScreens/AudioScreenFixture.h"
#include "tests/AudioService/PlaylistFixture.h"

#include <QFontMetricsF>
#include <QTest>
#include <cmath>

using namespace pt;
using pt::test::AudioScreenFixture;
using pt::test::DockHost;
namespace Note = AudioServiceNotification;

namespace {

const QString kPause = QStringLiteral("║");
const QString kPlay = QStringLiteral("▶");

PlaylistPtr songs()
{
    PlaylistPtr playlist = makePlaylist(3);
    playlist->tracks().at(1)->setTitle(QStringLiteral("Song"));
    playlist->setArtworkURL(QUrl(QStringLiteral("https://media.example.com/art/class.jpg")));
    return playlist;
}

} // namespace

// The player screen: what a refresh shows, what the slider and the buttons do, and what
// leaving it does to the player and the mini player.
class TestPlayerScreen : public QObject
{
    Q_OBJECT

private:
    std::optional<AudioScreenFixture> m_fixture;
    DockHost *m_host = nullptr;
    NavigationController *m_navigation = nullptr;

    AudioScreenFixture &fixture() { return *m_fixture; }

    // The host with the music playing, then the player opened from its mini player.
    AudioViewController *openPlayer(const PlaylistPtr &playlist, quint64 index = 0)
    {
        fixture().startPlaying(playlist, index);
        m_host = new DockHost;
        m_navigation = fixture().show(m_host);
        AudioDock *dock = AudioDock::dockInNavigationController(m_navigation);
        if (!dock)
            return nullptr;
        dock->button()->tap();
        return qobject_cast<AudioViewController *>(m_navigation->topViewController());
    }

private Q_SLOTS:
    void init() { m_fixture.emplace(); }
    void cleanup() { m_fixture.reset(); }

    void appearanceStartsBlank()
    {
        AudioViewController *player = openPlayer(songs());
        QVERIFY(player);
        QCOMPARE(player->trackTime()->text(), QStringLiteral("0:00"));
        QCOMPARE(player->play()->title(ControlState::Normal), kPause);
        QCOMPARE(player->slider()->maximumValue(), 0.0);
        QCOMPARE(player->slider()->handleType(), CircularSlider::HandleType::BigCircle);
        QCOMPARE(player->slider()->filledColor(), QColor(Qt::white));
        QCOMPARE(player->slider()->unfilledColor().alpha(), qRound(0.3 * 255));
        // The player never shows the mini player.
        QVERIFY(m_navigation->isToolbarHidden());
        QVERIFY(!AudioDock::dockInNavigationController(m_navigation));
    }

    void refreshShowsTheTrack_data()
    {
        QTest::addColumn<double>("played");
        QTest::addColumn<double>("length");
        QTest::addColumn<AudioEngineState>("state");
        QTest::addColumn<QString>("time");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("glyph");
        using S = AudioEngineState;
        QTest::newRow("playing") << 65.4 << 180.0 << S::Playing << "1:05" << 180.0 << kPause;
        QTest::newRow("half a second rounds up")
            << 64.5 << 180.0 << S::Playing << "1:05" << 180.0 << kPause;
        QTest::newRow("paused, length unknown")
            << 5.0 << 0.0 << S::Paused << "0:05" << 1.0 << kPlay;
        QTest::newRow("a length in float")
            << 1.0 << 200.3 << S::Playing << "0:01" << double(200.3f) << kPause;
        QTest::newRow("past an hour") << 3725.0 << 4000.0 << S::Error << "62:05" << 4000.0 << kPlay;
    }
    void refreshShowsTheTrack()
    {
        QFETCH(double, played);
        QFETCH(double, length);
        QFETCH(AudioEngineState, state);
        QFETCH(QString, time);
        QFETCH(double, maximum);
        QFETCH(QString, glyph);
        AudioViewController *player = openPlayer(songs(), 1);
        QVERIFY(player);
        fixture().engine().position = played;
        fixture().engine().length = length;
        fixture().engine().report(state);

        QCOMPARE(player->trackTitle()->text(), QStringLiteral("2. Song"));
        QCOMPARE(player->trackTime()->text(), time);
        QCOMPARE(player->slider()->minimumValue(), 0.0);
        QCOMPARE(player->slider()->maximumValue(), maximum);
        QCOMPARE(player->slider()->value(), std::min(played, maximum));
        QCOMPARE(player->play()->title(ControlState::Normal), glyph);
    }

    // A finger on the ring seeks to the whole second it shows; the ring moved by a refresh
    // never seeks.
    void aDragSeeksAndARefreshDoesNot()
    {
        AudioViewController *player = openPlayer(songs());
        QVERIFY(player);
        fixture().engine().length = 180;
        fixture().engine().report(AudioEngineState::Playing);
        CircularSlider *slider = player->slider();
        QCOMPARE(slider->maximumValue(), 180.0);

        const QPoint at = slider->pointForValue(61.4).toPoint();
        QTest::mousePress(slider, Qt::LeftButton, {}, at);
        QVERIFY(player->seeking());
        QVERIFY(qAbs(slider->value() - 61.4) < 0.5);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
        QVERIFY(!player->seeking());
        QCOMPARE(fixture().engine().seeks, QList<double>{61});
        QCOMPARE(player->trackTime()->text(), QStringLiteral("1:01"));

        // The engine moves on; the tick's refresh moves the ring without seeking.
        fixture().engine().position = 100.2;
        QTRY_COMPARE(slider->value(), 100.2);
        QCOMPARE(player->trackTime()->text(), QStringLiteral("1:40"));
        QCOMPARE(fixture().engine().seeks, QList<double>{61});
    }

    // Held for a second, next (previous) seeks until it is let go, and skips nothing; a short
    // press skips.
    void holdingSeeksAndTappingSkips_data()
    {
        QTest::addColumn<bool>("forwards");
        QTest::newRow("next") << true;
        QTest::newRow("previous") << false;
    }
    void holdingSeeksAndTappingSkips()
    {
        QFETCH(bool, forwards);
        AudioViewController *player = openPlayer(songs(), 1);
        QVERIFY(player);
        Button *button = forwards ? player->next() : player->prev();
        AudioService &service = fixture().service();

        QTest::mousePress(button, Qt::LeftButton);
        QTest::qWait(AudioViewController::kHoldMilliseconds / 2);
        QVERIFY(!service.seeking());
        QTRY_VERIFY_WITH_TIMEOUT(service.seeking(), AudioViewController::kHoldMilliseconds);
        QCOMPARE(service.seekForwards(), forwards);
        QTest::mouseRelease(button, Qt::LeftButton);
        QVERIFY(!service.seeking());
        QCOMPARE(service.currentTrackIndex(), quint64(1));
        QVERIFY(fixture().engine().nextUrls.isEmpty());

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!service.seeking());
        QCOMPARE(service.currentTrackIndex(), forwards ? quint64(2) : quint64(0));
        QCOMPARE(fixture().engine().nextUrls.size(), 1);
        QVERIFY(fixture().engine().nextUrls.first().flush);
    }

    // A hold cannot outlive the screen: leaving it mid-hold ends the seeking.
    void leavingMidHoldEndsTheSeeking()
    {
        AudioViewController *player = openPlayer(songs(), 1);
        QVERIFY(player);
        QTest::mousePress(player->next(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(fixture().service().seeking(),
                                 2 * AudioViewController::kHoldMilliseconds);
        m_navigation->popViewController(false);
        QVERIFY(!fixture().service().seeking());
    }

    void playTogglesThePlayer()
    {
        AudioViewController *player = openPlayer(songs());
        QVERIFY(player);
        player->play()->tap();
        QCOMPARE(fixture().engine().state(), AudioEngineState::Paused);
        QCOMPARE(player->play()->title(ControlState::Normal), kPlay);
        player->play()->tap();
        QCOMPARE(fixture().engine().state(), AudioEngineState::Playing);
        QCOMPARE(player->play()->title(ControlState::Normal), kPause);
    }

    // A track whose file failed to open leaves the engine in its error state, where a skip
    // moves the player to the next track without the engine reporting anything. The screen
    // shows the track the player is on, as the desktop's now-playing does, and ▶ plays it.
    void aSkipPastAFailedTrackShowsTheTrackThePlayerIsOn()
    {
        const PlaylistPtr playlist = songs();
        playlist->tracks().at(2)->setTitle(QStringLiteral("Finale"));
        AudioViewController *player = openPlayer(playlist);
        QVERIFY(player);
        player->next()->tap();
        fixture().engine().report(AudioEngineState::Error); // the second file is missing
        QCOMPARE(player->trackTitle()->text(), QStringLiteral("2. Song"));
        QCOMPARE(player->play()->title(ControlState::Normal), kPlay);

        player->next()->tap();
        const QString shown = player->trackTitle()->text();
        QCOMPARE(shown, QStringLiteral("3. Finale"));
        const PlayerQueueState queue = fixture().service().queueState();
        QVERIFY(queue.currentItem.has_value());
        QCOMPARE(queue.currentItem->title, QStringLiteral("Finale"));
        QCOMPARE(queue.currentItem->albumTrackNumber, quint64(3));
        QCOMPARE(player->play()->title(ControlState::Normal), kPlay);

        player->play()->tap();
        QCOMPARE(fixture().engine().played.last(),
                 AudioService::urlForTrack(playlist->tracks().at(2)));
        QCOMPARE(player->trackTitle()->text(), shown);
        QCOMPARE(player->play()->title(ControlState::Normal), kPause);
    }

    // Leaving a paused player stops it and the mini player goes; leaving a playing one keeps
    // the music and the mini player returns under the host.
    void leavingThePlayer_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("paused") << false;
        QTest::newRow("playing") << true;
    }
    void leavingThePlayer()
    {
        QFETCH(bool, playing);
        AudioViewController *player = openPlayer(songs());
        QVERIFY(player);
        if (!playing)
            fixture().engine().report(AudioEngineState::Paused);
        const int stopsBefore = fixture().engine().stops;
        m_navigation->popViewController(false);

        QCOMPARE(fixture().engine().stops, stopsBefore + (playing ? 0 : 1));
        QCOMPARE(fixture().service().playing(), playing);
        QCOMPARE(m_navigation->isToolbarHidden(), !playing);
        AudioDock *dock = AudioDock::dockInNavigationController(m_navigation);
        QVERIFY(dock);
        QCOMPARE(dock->delegate(), static_cast<AudioDockDelegate *>(m_host));
    }

    // The player observes while it is visible, once per appearance.
    void observersLiveFromAppearanceToDisappearance()
    {
        auto &center = NotificationCenter::defaultCenter();
        AudioViewController *player = openPlayer(songs());
        QVERIFY(player);
        QCOMPARE(center.observerCount(Note::PlayingInfo), 1);
        m_navigation->popViewController(false);
        QCOMPARE(center.observerCount(Note::PlayingInfo), 0);
        for (int i = 0; i < 2; ++i) {
            AudioDock::dockInNavigationController(m_navigation)->button()->tap();
            QCOMPARE(center.observerCount(Note::PlayingInfo), 1);
            m_navigation->popViewController(false);
        }
        QCOMPARE(center.observerCount(Note::PlayingInfo), 0);
    }

    // Without artwork the player's white texts lie on the placeholder: it is dark enough to
    // read them (4.5:1 at least, the usual bar for text), where the light placeholder of the
    // playlist screen is not. A title longer than three lines ends with an ellipsis on the
    // third.
    void withoutArtworkTheTitleStaysReadable()
    {
        PlaylistPtr playlist = makePlaylist(3);
        playlist->tracks().at(0)->setTitle(
            QStringLiteral("Pulse Tone 12 (Sunrise Warm-up, Extended Mix for the Long Road Home "
                           "and the Even Longer Way Back)"));
        AudioViewController *player = openPlayer(playlist);
        QVERIFY(player);
        fixture().engine().report(AudioEngineState::Playing);
        qobject_cast<View *>(player->view())->layoutIfNeeded();

        // Relative luminance (sRGB) of the background where the title lies.
        const auto luminance = [](const QImage &image) {
            const auto channel = [](int value) {
                const double c = value / 255.0;
                return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            };
            double sum = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    sum += 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
                           0.0722 * channel(qBlue(pixel));
                }
            }
            return sum / (image.width() * image.height());
        };
        const auto contrastWithWhite = [&](const QImage &image) {
            return 1.05 / (luminance(image) + 0.05);
        };
        pt::Label *title = player->trackTitle();
        const auto behindTitle = [&] {
            title->hide(); // the background alone, as the screen composes it
            const QImage shot = player->view()->grab(title->geometry()).toImage();
            title->show();
            return shot.convertToFormat(QImage::Format_RGB32);
        };
        QTRY_COMPARE(player->background()->image(),
                     ArtworkBackground::blurredPlaceholder(ArtworkBackground::Placeholder::Player));
        const double readable = contrastWithWhite(behindTitle());
        player->background()->setImage(ArtworkBackground::blurredPlaceholder());
        const double before = contrastWithWhite(behindTitle());
        QVERIFY2(before < 4.5, qPrintable(QString::number(before))); // the fault
        QVERIFY2(readable >= 4.5, qPrintable(QString::number(readable)));

        QCOMPARE(title->textColor(), QColor(Qt::white));
        QCOMPARE(title->lineBreakMode(), LineBreakMode::TruncateTail);
        const qreal lineHeight = QFontMetricsF(title->font()).lineSpacing();
        QVERIFY(title->frame().height() <= 3 * lineHeight + 2);
        QVERIFY(title->attributedText().boundingSize(title->width()).height() >
                title->frame().height()); // the whole title would not fit
    }

    // The artwork arrives darkened and blurred; a failed load leaves the background alone.
    void artworkIsBlurredBehindThePlayer()
    {
        const PlaylistPtr playlist = songs();
        AudioViewController *player = openPlayer(playlist);
        QVERIFY(player);
        const QImage placeholder =
            ArtworkBackground::blurredPlaceholder(ArtworkBackground::Placeholder::Player);
        QTRY_COMPARE(player->background()->image(), placeholder); // blurred off the main thread
        QImage artwork(120, 120, QImage::Format_ARGB32);
        artwork.fill(QColor(200, 40, 40));
        QVERIFY(fixture().images->answer(playlist->artworkURL(), artwork));
        // Blurred off the main thread.
        QTRY_VERIFY(player->background()->image() != placeholder);
        const QImage shown = player->background()->image();
        QCOMPARE(shown, ArtworkBackground::blurredArtwork(artwork));
        QVERIFY(qRed(shown.pixel(60, 60)) < 200); // darkened

        m_navigation->popViewController(false);
        AudioDock::dockInNavigationController(m_navigation)->button()->tap();
        auto *again = qobject_cast<AudioViewController *>(m_navigation->topViewController());
        QVERIFY(fixture().images->answer(playlist->artworkURL(), QImage()));
        test::spin(100);
        QCOMPARE(again->background()->image(), placeholder);
    }
};

QTEST_MAIN(TestPlayerScreen)
#include "tst_playerscreen.moc"
