#include "Platform/Core/Bundle.h"
#include "Platform/Core/Logging.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Media/MoviePlayerView.h"
#include "Utility/UI/InterfaceOrientation.h"
#include "View/Audio/MovieController.h"
#include "tests/AudioEngine/EncodedMediaFixture.h"
#include "tests/AudioScreens/AudioScreenFixture.h"
#include "tests/AudioService/PlaylistFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace pt;
using pt::test::AudioScreenFixture;

namespace {

// A short silent video of a test pattern (12 frames a second, 64 by 48), MJPEG in AVI: what
// GStreamer's base and good plugins encode and decode.
bool writeVideo(const QString &path, int pattern, double seconds = 0.5)
{
    return test::runPipeline(
        QStringLiteral("videotestsrc num-buffers=%1 pattern=%2 ! "
                       "video/x-raw,width=64,height=48,framerate=12/1 ! jpegenc ! avimux ! "
                       "filesink location=\"%3\"")
            .arg(int(seconds * 12))
            .arg(pattern)
            .arg(path));
}

// The finish reasons posted, in order.
class FinishRecorder
{
public:
    FinishRecorder()
    {
        m_observer = NotificationCenter::defaultCenter().addObserver(
            MoviePlayer::PlaybackDidFinishNotification, [this](const Notification &note) {
                reasons.append(note.userInfo.value(MoviePlayer::FinishReasonKey).toInt());
            });
    }
    QList<int> reasons;

private:
    NotificationObserver m_observer;
};

} // namespace

// The video player: its URLs one after another, the music stopped first, errors logged and
// ending the sequence, Done or Escape leaving it; a platform player's controls, and what became
// of the video once it ended.
class TestMovieController : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_bundle;    // the videos that ship with the application
    QString m_elsewhere; // any other folder
    QList<QUrl> m_videos;
    QUrl m_long;    // four seconds, to scrub in
    QUrl m_corrupt; // in the bundle, but no video
    std::optional<AudioScreenFixture> m_fixture;
    ViewController *m_root = nullptr;
    QStringList m_log;

    AudioScreenFixture &fixture() { return *m_fixture; }

    MovieController *present(const QList<QUrl> &urls)
    {
        auto *movie = new MovieController(urls);
        m_root->presentViewController(movie, false);
        return movie;
    }

    // The sources the player was given, in order.
    static void sourcesOf(MovieController *movie, QList<QUrl> *into)
    {
        QObject::connect(movie->moviePlayer()->mediaPlayer(), &QMediaPlayer::sourceChanged, movie,
                         [into](const QUrl &source) {
                             if (!source.isEmpty())
                                 into->append(source);
                         });
    }

    static MoviePlayerView *viewOf(MovieController *movie) { return movie->moviePlayer()->view(); }

    // The player's end as the member sees it: the message over the picture, only Done left.
    static void verifyEnd(MovieController *movie, const QString &message)
    {
        MoviePlayerView *view = viewOf(movie);
        QTRY_VERIFY(view->messageLabel()->isVisible());
        QCOMPARE(view->messageLabel()->text(), message);
        QVERIFY(!view->playPauseButton()->isVisible());
        QVERIFY(!view->scrubber()->isEnabled());
        QVERIFY(view->doneButton()->isVisible());
    }

    static void saveScreenshot(const QString &name)
    {
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(dir);
        QVERIFY(Application::shared().keyWindow()->grab().save(QDir(dir).filePath(name)));
    }

    // A click where a person would click: on the window, at the control's place in it.
    static void click(QWidget *control, QPoint at = {})
    {
        QWidget *window = control->window();
        const QPoint point = control->mapTo(window, at.isNull() ? control->rect().center() : at);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_bundle = m_dir.filePath(QStringLiteral("bundle"));
        m_elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(m_bundle + QStringLiteral("/videos")) && QDir().mkpath(m_elsewhere));
        QVERIFY(QFile::copy(test::sourceBundleDir() + QStringLiteral("/Info.json"),
                            m_bundle + QStringLiteral("/Info.json")));
        for (int i = 0; i < 3; ++i) {
            const QString path = m_bundle + QStringLiteral("/videos/video%1.avi").arg(i);
            QVERIFY2(writeVideo(path, i), "the GStreamer test pattern could not be encoded");
            m_videos.append(QUrl::fromLocalFile(path));
        }
        const QString longPath = m_bundle + QStringLiteral("/videos/long.avi");
        QVERIFY(writeVideo(longPath, 18, 4.0));
        m_long = QUrl::fromLocalFile(longPath);
        QVERIFY(writeVideo(m_elsewhere + QStringLiteral("/video.avi"), 1));
        QVERIFY(QFile::link(m_elsewhere + QStringLiteral("/video.avi"),
                            m_bundle + QStringLiteral("/videos/link.avi")));
        QFile corrupt(m_bundle + QStringLiteral("/videos/corrupt.avi"));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write(QByteArray("RIFF, then nothing a decoder could use").repeated(64));
        corrupt.close();
        m_corrupt = QUrl::fromLocalFile(corrupt.fileName());
    }
    void init()
    {
        m_fixture.emplace();
        // The styles came from the source bundle; the videos come from this one.
        Bundle::main().setRoot(m_bundle);
        m_root = new ViewController;
        fixture().show(m_root);
        m_log.clear();
        SystemLog::setCapture([this](const QString &line) { m_log.append(line); });
    }
    void cleanup()
    {
        SystemLog::setCapture({});
        m_fixture.reset();
    }

    void threeVideosPlayInOrder()
    {
        FinishRecorder finishes;
        QList<QUrl> sources;
        MovieController *movie = new MovieController(m_videos);
        sourcesOf(movie, &sources);
        QCOMPARE(movie->moviePlayer()->contentURL(), m_videos.first());
        m_root->presentViewController(movie, false);
        QTRY_VERIFY_WITH_TIMEOUT(movie->moviePlayer()->isShowingPicture(), 10000); // decoded
        QVERIFY(!viewOf(movie)->messageLabel()->isVisible()); // each next video clears the end
        QTRY_COMPARE_WITH_TIMEOUT(finishes.reasons.size(), 3, 15000);
        QCOMPARE(finishes.reasons, (QList<int>{0, 0, 0}));
        QCOMPARE(sources, m_videos.mid(1)); // the first was given before the spy
        QCOMPARE(movie->currentPlaybackIndex(), quint64(3));
        QVERIFY(m_log.isEmpty());
        // After the last one nothing more plays; the player says so and stays until the member
        // leaves.
        QCOMPARE(m_root->presentedViewController(), movie);
        verifyEnd(movie, QStringLiteral("Finished"));
        QCOMPARE(viewOf(movie)->elapsedLabel()->text(), QStringLiteral("0:00"));
        QCOMPARE(viewOf(movie)->scrubber()->value(), viewOf(movie)->scrubber()->maximum());
        saveScreenshot(QStringLiteral("video-player-finished.png"));
        // Its play button is gone, and the space bar starts nothing.
        QTest::keyClick(viewOf(movie), Qt::Key_Space);
        QTest::qWait(200);
        QVERIFY(!movie->moviePlayer()->isPlaying());
        QCOMPARE(finishes.reasons.size(), 3);
    }

    void aFailedVideoEndsTheSequence()
    {
        FinishRecorder finishes;
        QList<QUrl> sources;
        const QList<QUrl> urls{m_videos.at(0), m_corrupt, m_videos.at(2)};
        MovieController *movie = new MovieController(urls);
        sourcesOf(movie, &sources);
        m_root->presentViewController(movie, false);
        QTRY_COMPARE_WITH_TIMEOUT(finishes.reasons, (QList<int>{0, 1}), 10000);
        QTest::qWait(300);
        QCOMPARE(finishes.reasons, (QList<int>{0, 1}));
        QCOMPARE(sources, QList<QUrl>{urls.at(1)}); // the third never starts
        QCOMPARE(movie->currentPlaybackIndex(), quint64(1));
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(
            m_log.first().startsWith(QStringLiteral("playback failed with error description: ")),
            qPrintable(m_log.first()));
        // The member reads what happened, in the framework's words.
        verifyEnd(movie, QStringLiteral("This video can't be played"));
        QVERIFY(viewOf(movie)->detailLabel()->isVisible());
        QCOMPARE(QStringLiteral("playback failed with error description: ") +
                     viewOf(movie)->detailLabel()->text(),
                 m_log.first());
        saveScreenshot(QStringLiteral("video-player-error.png"));
    }

    // Only web addresses and the bundle's own files are played: anything else never reaches
    // the media framework, and the player says why.
    void otherAddressesAreRefused_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://media.example.com/a.avi"));
        QTest::newRow("a device") << QUrl(QStringLiteral("v4l2:///dev/video0"));
        QTest::newRow("http without host") << QUrl(QStringLiteral("http:///a.avi"));
        QTest::newRow("a file outside the bundle")
            << QUrl::fromLocalFile(m_elsewhere + QStringLiteral("/video.avi"));
        QTest::newRow("a path that climbs out of the bundle")
            << QUrl::fromLocalFile(m_bundle + QStringLiteral("/videos/../../elsewhere/video.avi"));
        QTest::newRow("a link out of the bundle")
            << QUrl::fromLocalFile(m_bundle + QStringLiteral("/videos/link.avi"));
        QTest::newRow("a file on another host")
            << QUrl(QStringLiteral("file://media.example.com") + m_videos.first().path());
        QTest::newRow("a bundle file that is not there")
            << QUrl::fromLocalFile(m_bundle + QStringLiteral("/videos/absent.avi"));
    }
    void otherAddressesAreRefused()
    {
        QFETCH(QUrl, url);
        FinishRecorder finishes;
        MovieController *movie = present({url});
        QTRY_COMPARE(finishes.reasons, QList<int>{1});
        QVERIFY(movie->moviePlayer()->mediaPlayer()->source().isEmpty());
        const QString reason = MoviePlayer::refusedUrlDescription();
        QCOMPARE(m_log,
                 QStringList{QStringLiteral("playback failed with error description: ") + reason});
        verifyEnd(movie, QStringLiteral("This video can't be played"));
        QCOMPARE(viewOf(movie)->detailLabel()->text(), reason);
    }

    // The time either side of the scrubber follows the video; pressing and dragging the
    // scrubber moves the video there, and the player's own reports do not move a held handle.
    void timeAndScrubber()
    {
        MovieController *movie = present({m_long});
        MoviePlayerView *view = viewOf(movie);
        QMediaPlayer *player = movie->moviePlayer()->mediaPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 500, 10000);
        QCOMPARE(view->playPauseButton()->text(), QStringLiteral("Pause"));
        click(view->playPauseButton());
        QTRY_COMPARE(player->playbackState(), QMediaPlayer::PausedState);
        QCOMPARE(view->playPauseButton()->text(), QStringLiteral("Play"));
        QSlider *scrubber = view->scrubber();
        QVERIFY(scrubber->isEnabled());
        QTRY_COMPARE(scrubber->maximum(), int(player->duration()));
        QVERIFY(std::abs(player->duration() - 4000) < 200);
        QCOMPARE(scrubber->value(), int(player->position()));
        QCOMPARE(view->elapsedLabel()->text(), MoviePlayerView::timeText(player->position()));
        QCOMPARE(view->remainingLabel()->text(),
                 MoviePlayerView::timeText(player->position() - player->duration()));

        // Press at three quarters of the bar, drag to a half, let go.
        QWidget *window = scrubber->window();
        const auto at = [scrubber, window](double share) {
            return scrubber->mapTo(window,
                                   QPoint(int(scrubber->width() * share), scrubber->height() / 2));
        };
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at(0.75));
        QVERIFY(scrubber->isSliderDown());
        QTRY_VERIFY(std::abs(player->position() - 3000) < 400);
        QTest::mouseMove(window->windowHandle(), at(0.5));
        // Held: what the player reports does not move the handle away from the finger.
        const int held = scrubber->value();
        view->setPosition(100);
        QCOMPARE(scrubber->value(), held);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at(0.5));
        QVERIFY(!scrubber->isSliderDown());
        QTRY_VERIFY(std::abs(player->position() - 2000) < 400);
        QCOMPARE(view->elapsedLabel()->text(), QStringLiteral("0:02"));
        QTRY_VERIFY(movie->moviePlayer()->isShowingPicture());
        saveScreenshot(QStringLiteral("video-player-controls.png"));
    }

    void timeText_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << "0:00";
        QTest::newRow("under a second") << qint64(999) << "0:00";
        QTest::newRow("a minute and a bit") << qint64(61'400) << "1:01";
        QTest::newRow("left: the second under way counts") << qint64(-400) << "-0:01";
        QTest::newRow("left, whole") << qint64(-75'000) << "-1:15";
        QTest::newRow("an hour") << qint64(3'723'000) << "1:02:03";
    }
    void timeText()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(MoviePlayerView::timeText(milliseconds), text);
    }

    // Videos as a brand serves them: H.264 with AAC sound in MP4 (made here with x264enc and
    // avenc_aac, which only a machine with those encoders has; the decoders are the
    // application's own requirement).
    void h264WithAacInMp4Plays()
    {
        const QStringList encoders{QStringLiteral("x264enc"), QStringLiteral("avenc_aac"),
                                   QStringLiteral("mp4mux")};
        if (!test::hasElements(encoders))
            QSKIP("No H.264/AAC encoder here (x264enc from gstreamer1.0-plugins-ugly, avenc_aac "
                  "from gstreamer1.0-libav): the MP4 clip cannot be made");
        const QString path = m_bundle + QStringLiteral("/videos/clip.mp4");
        QVERIFY(test::runPipeline(
            QStringLiteral("videotestsrc num-buffers=12 pattern=ball ! "
                           "video/x-raw,width=64,height=48,framerate=12/1 ! x264enc ! "
                           "mp4mux name=mux ! filesink location=\"%1\" %2 ! avenc_aac ! mux.")
                .arg(path, test::toneSource(1.0))));
        FinishRecorder finishes;
        MovieController *movie = present({QUrl::fromLocalFile(path)});
        QTRY_VERIFY_WITH_TIMEOUT(movie->moviePlayer()->isShowingPicture(), 10000);
        QVERIFY(movie->moviePlayer()->mediaPlayer()->hasAudio());
        QTRY_COMPARE_WITH_TIMEOUT(finishes.reasons, QList<int>{0}, 10000);
        QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(QLatin1Char('\n'))));
    }

    // Videos stop the music, for good; an empty list leaves it playing and plays nothing.
    void theMusicGivesWay_data()
    {
        QTest::addColumn<bool>("withVideos");
        QTest::newRow("videos") << true;
        QTest::newRow("no videos") << false;
    }
    void theMusicGivesWay()
    {
        QFETCH(bool, withVideos);
        fixture().startPlaying(makePlaylist(2));
        FinishRecorder finishes;
        MovieController *movie = present(withVideos ? m_videos.mid(0, 1) : QList<QUrl>());
        QCOMPARE(fixture().service().playing(), !withVideos);
        QCOMPARE(fixture().engine().stops, withVideos ? 1 : 0);
        if (withVideos) {
            QTRY_COMPARE_WITH_TIMEOUT(finishes.reasons, QList<int>{0}, 10000);
        } else {
            QTest::qWait(200);
            QVERIFY(finishes.reasons.isEmpty());
            QVERIFY(movie->moviePlayer()->mediaPlayer()->source().isEmpty());
        }
        click(viewOf(movie)->doneButton());
        QVERIFY(!m_root->presentedViewController());
        QCOMPARE(fixture().engine().resumes, 0);
        QCOMPARE(fixture().service().playing(), !withVideos);
    }

    void escapeLeavesThePlayer()
    {
        FinishRecorder finishes;
        MovieController *movie = present(m_videos);
        QTest::keyClick(viewOf(movie), Qt::Key_Escape);
        QCOMPARE(finishes.reasons, QList<int>{2});
        QVERIFY(!m_root->presentedViewController());
        QVERIFY(m_log.isEmpty());
    }

    // A video turned to landscape over a screen that stays upright: leaving it turns the
    // phone back, and the screen under it is upright again at once.
    void leavingTurnsBackToThePresentersOrientation()
    {
        struct Upright : ViewController
        {
            int supportedInterfaceOrientations() const override { return 1 << 1; }
        };
        auto *upright = new Upright;
        NavigationController *root = fixture().show(upright);
        Window *window = Application::shared().keyWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MovieController *movie = new MovieController(m_videos.mid(0, 1));
        root->presentViewController(movie, false); // from the window's root, as screens do
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(window->size(), QSize(568, 320));
        QCOMPARE(movie->view()->size(), QSize(568, 320));

        QTest::keyClick(movie->moviePlayer()->view(), Qt::Key_Escape);
        QVERIFY(!root->presentedViewController());
        QCOMPARE(window->size(), QSize(320, 568));
        QCOMPARE(Application::shared().interfaceOrientation(), 1);
        QCOMPARE(int(StatusBar::orientation()), 1);
        QCOMPARE(upright->view()->size(), QSize(320, 568));
    }

    void orientations_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("portrait") << 1 << true;
        QTest::newRow("upside down") << 2 << false;
        QTest::newRow("landscape right") << 3 << true;
        QTest::newRow("landscape left") << 4 << true;
        QTest::newRow("unknown") << 7 << false;
    }
    void orientations()
    {
        QFETCH(int, orientation);
        QFETCH(bool, allowed);
        MovieController movie({});
        QCOMPARE(movie.supportedInterfaceOrientations(), 26);
        QCOMPARE(movie.preferredInterfaceOrientationForPresentation(), 4);
        QVERIFY(!movie.prefersStatusBarHidden());
        QVERIFY(movie.shouldAutorotate());
        StatusBar::resetOrientation();
        QCOMPARE(movie.shouldAutorotateToInterfaceOrientation(orientation), allowed);
        if (allowed)
            QCOMPARE(int(StatusBar::orientation()), orientation);
        StatusBar::resetOrientation();
    }
};

QTEST_MAIN(TestMovieController)
#include "tst_moviecontroller.moc"
