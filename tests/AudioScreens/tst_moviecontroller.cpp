#include "Platform/Core/Logging.h"
#include "Platform/Media/MoviePlayer.h"
#include "Utility/UI/InterfaceOrientation.h"
#include "View/Audio/MovieController.h"
#include "tests/AudioScreens/AudioScreenFixture.h"
#include "tests/AudioService/PlaylistFixture.h"

#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>
#include <gst/gst.h>

using namespace pt;
using pt::test::AudioScreenFixture;

namespace {

// A short silent video (half a second of a test pattern, MJPEG in AVI: encoders and decoders
// that GStreamer's base and good plugins carry).
bool writeVideo(const QString &path, int pattern)
{
    gst_init(nullptr, nullptr);
    const QString description =
        QStringLiteral("videotestsrc num-buffers=6 pattern=%1 ! "
                       "video/x-raw,width=64,height=48,framerate=12/1 ! jpegenc ! avimux ! "
                       "filesink location=\"%2\"")
            .arg(pattern)
            .arg(path);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return done;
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
// ending the sequence, Done or Escape leaving it.
class TestMovieController : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<QUrl> m_videos;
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

private Q_SLOTS:
    void initTestCase()
    {
        for (int i = 0; i < 3; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("video%1.avi").arg(i));
            QVERIFY2(writeVideo(path, i), "the GStreamer test pattern could not be encoded");
            m_videos.append(QUrl::fromLocalFile(path));
        }
    }
    void init()
    {
        m_fixture.emplace();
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
        QTRY_COMPARE_WITH_TIMEOUT(finishes.reasons.size(), 3, 15000);
        QCOMPARE(finishes.reasons, (QList<int>{0, 0, 0}));
        QCOMPARE(sources, m_videos.mid(1)); // the first was given before the spy
        QCOMPARE(movie->currentPlaybackIndex(), quint64(3));
        QVERIFY(m_log.isEmpty());
        // After the last one nothing more happens; the player stays until the member leaves.
        QCOMPARE(m_root->presentedViewController(), movie);
    }

    void aFailedVideoEndsTheSequence()
    {
        FinishRecorder finishes;
        QList<QUrl> sources;
        const QList<QUrl> urls{m_videos.at(0),
                               QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("absent.avi"))),
                               m_videos.at(2)};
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
    }

    // Only web and local files are played: another scheme never reaches the media framework.
    void otherSchemesAreRefused_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://media.example.com/a.avi"));
        QTest::newRow("a device") << QUrl(QStringLiteral("v4l2:///dev/video0"));
        QTest::newRow("http without host") << QUrl(QStringLiteral("http:///a.avi"));
    }
    void otherSchemesAreRefused()
    {
        QFETCH(QUrl, url);
        FinishRecorder finishes;
        MovieController *movie = present({url});
        QTRY_COMPARE(finishes.reasons, QList<int>{1});
        QVERIFY(movie->moviePlayer()->mediaPlayer()->source().isEmpty());
        QCOMPARE(m_log, QStringList{QStringLiteral(
                            "playback failed with error description: Only web and local file "
                            "addresses can be played")});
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
        Q_EMIT movie->moviePlayer()->exitRequested();
        QVERIFY(!m_root->presentedViewController());
        QCOMPARE(fixture().engine().resumes, 0);
        QCOMPARE(fixture().service().playing(), !withVideos);
    }

    void escapeLeavesThePlayer()
    {
        FinishRecorder finishes;
        MovieController *movie = present(m_videos);
        QTest::keyClick(movie->moviePlayer()->view(), Qt::Key_Escape);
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
