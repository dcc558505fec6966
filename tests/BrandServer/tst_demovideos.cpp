// The demo clips play through Qt Multimedia, the video player's engine, fetched over HTTP from
// the fake server as the application fetches them: each opens with a video stream of its
// length, and frames of the drawn size arrive.
#include "DemoAddresses.h"
#include "tools/brand-server/BrandServer.h"

#include <QMediaPlayer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

using namespace pt::brandserver;

class TestDemoVideos : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void clipPlays_data()
    {
        QTest::addColumn<QString>("path");
        QList<QJsonValue> documents;
        for (const char *fixture : {"essentials", "programs"})
            documents.append(m_server.fixtures().value(QString::fromLatin1(fixture)));
        int clips = 0;
        for (const QString &path : demo::addressesIn(documents)) {
            if (path.endsWith(QLatin1String(".webm"))) {
                QTest::newRow(qPrintable(path)) << path;
                ++clips;
            }
        }
        QVERIFY(clips > 0);
    }
    void clipPlays()
    {
        QFETCH(QString, path);
        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoSink(&sink);
        int frames = 0;
        QSize frameSize;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &frame) {
            if (!frame.isValid())
                return;
            ++frames;
            frameSize = frame.size();
        });
        player.setSource(m_server.url(path));
        player.play();
        QTRY_VERIFY2_WITH_TIMEOUT(frames >= 3 || player.error() != QMediaPlayer::NoError,
                                  "no frames", 10000);
        QCOMPARE(player.errorString(), QString());
        QVERIFY(player.hasVideo());
        QCOMPARE(frameSize, QSize(320, 180));
        QVERIFY2(player.duration() >= 3000 && player.duration() <= 6000,
                 qPrintable(QString::number(player.duration())));
        player.stop();
    }

private:
    BrandServer m_server; // the demo brand's own fixtures and media
};

QTEST_MAIN(TestDemoVideos)
#include "tst_demovideos.moc"
