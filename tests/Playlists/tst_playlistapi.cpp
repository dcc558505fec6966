/*
 * Exercises the playlist fetch against a scripted fake brand server. Each test calls
 * PlaylistAPI::v1_fetchPlaylist or the shared PlaylistService, drives the returned promise to its
 * end through the local await helper, and checks the fulfilled playlist or the rejection. The
 * server is started once for the whole run, while init wipes its recorded requests and scripts so
 * each test sees only its own traffic. Identifiers without a script are answered from the server's
 * demo catalogue, and one test also downloads the track files that catalogue serves.
 */
#include "Api/ApiTestEnvironment.h"
#include "Platform/Net/HttpClient.h"
#include "Services/Playlist/PlaylistAPI.h"
#include "Services/Playlist/PlaylistService.h"
#include "Services/Playlist/TrackURL.h"

#include <QSet>
#include <QTest>
#include <chrono>

using namespace pt;
using namespace pt::brandserver;
using namespace std::chrono_literals;

namespace {

// Records how a promise ended: playlist is set on fulfilment, rejected and error on rejection,
// where error may stay empty for a rejection that carries no reason.
struct Outcome
{
    bool settled = false;
    PlaylistPtr playlist;
    bool rejected = false;
    std::optional<Error> error;
};

Outcome await(const Promise<PlaylistPtr> &promise)
{
    Outcome outcome;
    // Both handlers are attached before settling so neither result is missed; they write into the
    // local outcome, and the spin afterwards lets queued handler calls run before the outcome is
    // copied out.
    promise.then([&outcome](const PlaylistPtr &playlist) { outcome.playlist = playlist; })
        .catchError([&outcome](const std::optional<Error> &error) {
            outcome.rejected = true;
            outcome.error = error;
        });
    outcome.settled = test::settle(promise);
    test::spin();
    return outcome;
}

} // namespace

// GET "/playlists/<id>" against the fake server and its demo playlists.
class TestPlaylistAPI : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        HttpClient::setDefaultTimeout(5s);
        // The environment is built only after the server has started, and cleanupTestCase resets
        // it while m_server still exists.
        m_environment.emplace(m_server);
    }
    void cleanupTestCase() { m_environment.reset(); }
    void init()
    {
        m_server.clearRequests();
        m_server.clearScripts();
    }

    void fetchesADemoPlaylistWithPlayableTracks()
    {
        // Identifier 1001 has no script, so the demo catalogue answers; a fetched playlist is not
        // stored, hence existsInDatabase is false.
        const Outcome outcome = await(PlaylistAPI::v1_fetchPlaylist(QStringLiteral("1001")));
        QVERIFY(outcome.settled);
        QVERIFY(outcome.playlist);
        QCOMPARE(outcome.playlist->identifier(), QStringLiteral("1001"));
        QCOMPARE(outcome.playlist->mode(), Playlist::modeIntegrated);
        QVERIFY(!outcome.playlist->existsInDatabase());
        const TrackList tracks = outcome.playlist->tracks();
        QCOMPARE(tracks.size(), 4);

        // Every track file is served where the playlist says, with the size it announces.
        HttpClient client;
        for (const TrackPtr &track : tracks) {
            // The canonical text of each audio URL must begin with this server's /media/tracks/
            // base, so every track points at the fake server.
            const QUrl url = track->audioURL();
            QVERIFY(TrackURL::canonicalText(url).startsWith(
                m_server.url(QStringLiteral("/media/tracks/")).toString()));
            HttpResponse response;
            const auto download = client.send(HttpRequest::get(url));
            download.then([&response](const HttpResponse &r) { response = r; });
            QVERIFY(test::settle(download));
            test::spin();
            QCOMPARE(response.status, 200);
            QVERIFY(response.body.startsWith("RIFF"));
            // The body must be a RIFF file whose length equals the bytes the track announces;
            // bytes() is quint64, so the size is widened before comparing.
            QCOMPARE(quint64(response.body.size()), track->bytes());
            QVERIFY(track->durationSeconds() >= 2 && track->durationSeconds() <= 4);
        }
    }

    void demoCatalogueHasAPlaylistPerClass()
    {
        QSet<QString> modes;
        for (int classId = 1; classId <= 40; ++classId) {
            const QString identifier = QString::number(classId + 1000);
            const Outcome outcome = await(PlaylistAPI::v1_fetchPlaylist(identifier));
            QVERIFY2(outcome.playlist, qPrintable(identifier));
            // Expected counts cycle with classId % 4: class 5 needs 3 + 1 = 4 tracks and class 8
            // needs 3 + 0 = 3, with class 10 as the one exception.
            const TrackList tracks = outcome.playlist->tracks();
            // Class 10's open playlist is the demo's long one.
            QCOMPARE(tracks.size(), classId == 10 ? 14 : 3 + classId % 4);
            QSet<QString> distinct;
            for (const TrackPtr &track : tracks) {
                QVERIFY(!track->audioURL().isEmpty());
                distinct.insert(track->identifier());
            }
            // A duplicate track identifier within one playlist would leave the set smaller than
            // the list.
            QCOMPARE(distinct.size(), tracks.size());
            modes.insert(outcome.playlist->mode());
        }
        // Across the forty playlists exactly these three modes occur, no more and no fewer.
        QCOMPARE(modes, (QSet<QString>{"OPEN", "INTEGRATED", "STANDARD"}));
    }

    void settles_data()
    {
        // fulfilled says the fetch yields a playlist; mappingError says the rejection carries a
        // JSON mapping error. Envelope failures (refused result, status 500, unparsable body)
        // reject with no error, while an accepted envelope whose response cannot be mapped rejects
        // with one.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fulfilled");
        QTest::addColumn<bool>("mappingError");
        QTest::newRow("refused envelope")
            << 200 << QByteArray("{\"result\": false}") << false << false;
        QTest::newRow("server error") << 500 << QByteArray("{\"result\": true}") << false << false;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << false << false;
        QTest::newRow("response is a list")
            << 200 << QByteArray("{\"result\": true, \"response\": []}") << false << true;
        QTest::newRow("no response") << 200 << QByteArray("{\"result\": true}") << false << true;
        QTest::newRow("playlist without id")
            << 200 << QByteArray("{\"result\": true, \"response\": {\"name\": \"x\"}}") << false
            << true;
        QTest::newRow("malformed tracks")
            << 200 << QByteArray("{\"result\": 1, \"response\": {\"id\": 7, \"tracks\": 3}}")
            << false << true;
        // A numeric result of 1 counts as an accepted envelope, and an id with an empty track list
        // is enough for a playlist.
        QTest::newRow("minimal playlist")
            << 200 << QByteArray("{\"result\": 1, \"response\": {\"id\": 7, \"tracks\": []}}")
            << true << false;
    }
    void settles()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, fulfilled);
        QFETCH(bool, mappingError);
        // The script replaces the server's answer for /playlists/7 only, using the row's status
        // and body.
        m_server.script("GET", QStringLiteral("/playlists/7"), {.status = status, .body = body});

        const Outcome call = await(PlaylistAPI::v1_fetchPlaylist(QStringLiteral("7")));
        QVERIFY(call.settled);
        QCOMPARE(bool(call.playlist), fulfilled);
        QCOMPARE(call.rejected, !fulfilled);
        // A mapping failure must surface with an error in JsonMapping's domain; every other
        // rejection carries none.
        QCOMPARE(call.error.has_value(), mappingError);
        if (call.error)
            QCOMPARE(call.error->domain, JsonMapping::errorDomain);

        // The repository passes the playlist on and drops every reason for a failure.
        const Outcome fetch =
            await(PlaylistService::shared().fetchPlaylistForIdentifier(QStringLiteral("7")));
        QCOMPARE(bool(fetch.playlist), fulfilled);
        QCOMPARE(fetch.rejected, !fulfilled);
        QVERIFY(!fetch.error);
    }

    void unknownPlaylistIsRefused()
    {
        const Outcome outcome = await(PlaylistAPI::v1_fetchPlaylist(QStringLiteral("999")));
        QVERIFY(outcome.rejected);
        QVERIFY(!outcome.error);
    }

    void identifierStaysOnePathSegment()
    {
        // The identifier holds '/', '..', '?', '=' and '#', each of which would change the request
        // if placed raw in the URL.
        const QString identifier = QStringLiteral("7/../../auth?x=1#f");
        QCOMPARE(PlaylistAPI::resourcePathForPlaylist(identifier),
                 QStringLiteral("/playlists/7%2F..%2F..%2Fauth%3Fx%3D1%23f"));
        const Outcome outcome = await(PlaylistAPI::v1_fetchPlaylist(identifier));
        QVERIFY(outcome.rejected);
        const auto requests = m_server.requests();
        // Exactly one request arrives; its decoded path is the raw identifier under /playlists/
        // and its query is empty, so '?' and '#' did not split the URL.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().path, QStringLiteral("/playlists/") + identifier);
        QVERIFY(requests.first().query.isEmpty());
    }

private:
    BrandServer m_server;
    // Optional so it can be created after the server starts and destroyed in cleanupTestCase.
    std::optional<test::ApiTestEnvironment> m_environment;
};

QTEST_GUILESS_MAIN(TestPlaylistAPI)
#include "tst_playlistapi.moc"
