/*
 * Checks how playlist records are built, merged and stored, using a fresh temporary home and
 * storage for every test. It covers the text form of track URLs as written to and read back from
 * the Track table, and the mapping from server JSON into Track and Playlist records. It also
 * covers the merge rules of apply, the uniqueness of playlist entries and the printed form of
 * download progress. init opens the storage after creating the home and cleanup closes it, so rows
 * saved by one test never reach the next. The helpers parse JSON literals and read single stored
 * values with raw SQL, bypassing the record layer.
 */
#include "Platform/Storage/RecordStore.h"
#include "Services/Playlist/DownloadBridge.h"
#include "Services/Playlist/PlaylistAPIModels.h"
#include "Services/Playlist/PlaylistTrack.h"
#include "Services/Playlist/TrackURL.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <optional>

using namespace pt;

namespace {

QJsonObject json(const QByteArray &text)
{
    // Invalid text yields an empty object, since QJsonDocument::fromJson returns a null document
    // whose object() is empty.
    return QJsonDocument::fromJson(text).object();
}

QString storedText(const QString &sql, const QVariantList &arguments)
{
    QString text;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(sql);
        statement.bind(arguments);
        // Only the first column of the first row is read; with no matching row the result stays an
        // empty string.
        if (statement.step() == SqlStatement::Step::Row)
            text = statement.value(0).toString();
    });
    return text;
}

} // namespace

// The stored records, the server's models and the text form of track URLs.
class TestPlaylistRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        QVERIFY(StorageService().open());
    }
    void cleanup()
    {
        // Reverse of init: the storage closes before the temporary home is released.
        StorageService::close();
        m_home.reset();
    }

    void canonicalTextIsStableThroughTheDatabase_data()
    {
        // Each row pairs a URL as received with the text canonicalText must give. Scheme and host
        // are lower-cased, and spaces and non-ASCII path characters are percent-encoded byte by
        // byte from UTF-8. Existing escapes are not encoded twice, and the query, including '+'
        // and '/', is kept as sent.
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("plain") << "http://127.0.0.1:8080/media/a.mp3"
                               << "http://127.0.0.1:8080/media/a.mp3";
        QTest::newRow("space") << "https://cdn.example/x/My Song.mp3"
                               << "https://cdn.example/x/My%20Song.mp3";
        QTest::newRow("signed query") << "https://cdn.example/a.mp3?sig=a+b/c&e=1"
                                      << "https://cdn.example/a.mp3?sig=a+b/c&e=1";
        QTest::newRow("upper-case host") << "HTTPS://CDN.Example/a.mp3"
                                         << "https://cdn.example/a.mp3";
        QTest::newRow("non-ascii path") << QString::fromUtf8("https://cdn.example/caf\xc3\xa9.mp3")
                                        << "https://cdn.example/caf%C3%A9.mp3";
        QTest::newRow("escaped already") << "https://cdn.example/a%20b.mp3"
                                         << "https://cdn.example/a%20b.mp3";
    }
    void canonicalTextIsStableThroughTheDatabase()
    {
        QFETCH(QString, received);
        QFETCH(QString, canonical);
        const QUrl url = TrackURL::urlFromText(received);
        QCOMPARE(TrackURL::canonicalText(url), canonical);
        // Canonical text must be a fixed point: parsing and printing it again changes nothing, so
        // repeated saves and reads cannot drift.
        QCOMPARE(TrackURL::canonicalText(TrackURL::urlFromText(canonical)), canonical);

        auto track = RecordStore::make<Track>();
        track->setIdentifier(QStringLiteral("7"));
        track->setAudioURL(url);
        QCOMPARE(RecordStore::save(track), SaveResult::Succeeded);
        // The column is read with raw SQL so the check sees exactly the text in the row.
        QCOMPARE(storedText(QStringLiteral("SELECT audioURL FROM Track WHERE identifier = ?"),
                            {QStringLiteral("7")}),
                 canonical);
        // A fresh read from the row gives back the same text, so the file name stays the same.
        track.reset();
        // track.reset() above released the test's own pointer before this lookup by primary key.
        const auto reread = RecordStore::instanceWithPrimaryKey<Track>(QStringLiteral("7"));
        QVERIFY(reread);
        QCOMPARE(TrackURL::canonicalText(reread->audioURL()), canonical);
    }

    void trackModelFields_data()
    {
        // Missing or null numbers map to 0, and a missing or null audio_url maps to an empty URL.
        // A fractional time is truncated (185.7 gives 185) and a negative bpm becomes 0. The large
        // id is 2^53 + 1, which a double cannot hold exactly, yet its digits must come through
        // unchanged.
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<quint64>("duration");
        QTest::addColumn<quint64>("bpm");
        QTest::addColumn<quint64>("plays");
        QTest::addColumn<quint64>("likes");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("audio");
        QTest::newRow("complete")
            << QByteArray("{\"id\": 42, \"title\": \"T\", \"time\": 185, \"bpm\": 128, "
                          "\"play_count\": 9, \"likes_count\": 3, \"file_size_bytes\": 4096, "
                          "\"audio_url\": \"http://h/a.mp3\"}")
            << "42" << quint64(185) << quint64(128) << quint64(9) << quint64(3) << quint64(4096)
            << "http://h/a.mp3";
        QTest::newRow("numbers missing")
            << QByteArray("{\"id\": 42}") << "42" << quint64(0) << quint64(0) << quint64(0)
            << quint64(0) << quint64(0) << QString();
        QTest::newRow("numbers null")
            << QByteArray("{\"id\": 1, \"time\": null, \"bpm\": null, \"play_count\": null, "
                          "\"likes_count\": null, \"file_size_bytes\": null, "
                          "\"audio_url\": null}")
            << "1" << quint64(0) << quint64(0) << quint64(0) << quint64(0) << quint64(0)
            << QString();
        QTest::newRow("fraction and negative")
            << QByteArray("{\"id\": 5, \"time\": 185.7, \"bpm\": -3}") << "5" << quint64(185)
            << quint64(0) << quint64(0) << quint64(0) << quint64(0) << QString();
        QTest::newRow("large id") << QByteArray("{\"id\": 9007199254740993}") << "9007199254740993"
                                  << quint64(0) << quint64(0) << quint64(0) << quint64(0)
                                  << quint64(0) << QString();
    }
    void trackModelFields()
    {
        QFETCH(QByteArray, payload);
        const auto model = JsonMapper::fromJson<TrackAPIModelV1>(json(payload));
        QVERIFY2(model.ok(), model.ok() ? "" : qPrintable(model.error().message));
        // model() turns the mapped API model into a Track record that has not been saved.
        const TrackPtr track = model.value().model();
        QVERIFY(track);
        QVERIFY(!track->existsInDatabase());
        QTEST(track->identifier(), "identifier");
        QTEST(track->durationSeconds(), "duration");
        QTEST(track->bpm(), "bpm");
        QTEST(track->playCount(), "plays");
        QTEST(track->likesCount(), "likes");
        QTEST(track->bytes(), "bytes");
        QTEST(TrackURL::canonicalText(track->audioURL()), "audio");
        // The server payload never sets calculatedDurationSeconds, so a freshly mapped track
        // reports 0.
        QCOMPARE(track->calculatedDurationSeconds(), 0.0);
    }

    void playlistModel()
    {
        // The numeric id becomes its decimal text "12", and a payload without artwork leaves
        // artworkURL empty.
        const auto model = JsonMapper::fromJson<PlaylistAPIModelV1>(
            json("{\"id\": 12, \"name\": \"Mix\", \"mode\": \"OPEN\", \"tracks\": ["
                 "{\"id\": 34, \"audio_url\": \"http://h/1.wav\"}, {\"title\": \"no id\"}, "
                 "{\"id\": \"35\"}, {\"id\": 36}]}"));
        QVERIFY(model.ok());
        const PlaylistPtr playlist = model.value().model();
        QVERIFY(playlist);
        QCOMPARE(playlist->identifier(), QStringLiteral("12"));
        QCOMPARE(playlist->title(), QStringLiteral("Mix"));
        QCOMPARE(playlist->mode(), Playlist::modeOpen);
        QVERIFY(playlist->artworkURL().isEmpty());
        // Elements without a numeric id yield no track; the others keep the server's order.
        const TrackList tracks = playlist->tracks();
        // Of the four elements, the one with no id and the one with the text id "35" are dropped,
        // leaving two.
        QCOMPARE(tracks.size(), 2);
        QCOMPARE(tracks.at(0)->identifier(), QStringLiteral("34"));
        QCOMPARE(tracks.at(1)->identifier(), QStringLiteral("36"));
    }

    void playlistModelEdges_data()
    {
        // mappable is whether fromJson succeeds; yieldsPlaylist is whether model() then returns a
        // playlist. A missing or textual playlist id still maps but yields no playlist. A tracks
        // value that is not a list, a track that is not an object, or a bpm given as text makes
        // the whole mapping fail.
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("mappable");
        QTest::addColumn<bool>("yieldsPlaylist");
        QTest::addColumn<int>("trackCount");
        // An unrecognised mode such as "NONE" still yields a playlist.
        QTest::newRow("empty tracks") << QByteArray("{\"id\": 3, \"mode\": \"NONE\", "
                                                    "\"tracks\": []}")
                                      << true << true << 0;
        QTest::newRow("no tracks key") << QByteArray("{\"id\": 3}") << true << true << 0;
        QTest::newRow("no id") << QByteArray("{\"name\": \"x\", \"tracks\": []}") << true << false
                               << 0;
        QTest::newRow("text id") << QByteArray("{\"id\": \"3\"}") << true << false << 0;
        QTest::newRow("tracks not a list")
            << QByteArray("{\"id\": 3, \"tracks\": {}}") << false << false << 0;
        QTest::newRow("track not an object")
            << QByteArray("{\"id\": 3, \"tracks\": [7]}") << false << false << 0;
        QTest::newRow("bpm as text") << QByteArray("{\"id\": 3, \"tracks\": [{\"id\": 1, "
                                                   "\"bpm\": \"fast\"}]}")
                                     << false << false << 0;
    }
    void playlistModelEdges()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, mappable);
        QFETCH(bool, yieldsPlaylist);
        QFETCH(int, trackCount);
        const auto model = JsonMapper::fromJson<PlaylistAPIModelV1>(json(payload));
        QCOMPARE(model.ok(), mappable);
        // A failed mapping has no value to read, so the rest of the row is skipped.
        if (!mappable)
            return;
        const PlaylistPtr playlist = model.value().model();
        QCOMPARE(bool(playlist), yieldsPlaylist);
        if (playlist)
            QCOMPARE(playlist->tracks().size(), trackCount);
    }

    void trackApplyKeepsWhatTheServerLeftOut()
    {
        auto stored = RecordStore::make<Track>();
        stored->setIdentifier(QStringLiteral("34"));
        stored->setTitle(QStringLiteral("Old"));
        stored->setAudioURL(QUrl(QStringLiteral("http://h/34.mp3")));
        stored->setBytes(100);
        stored->setCalculatedDurationSeconds(181.5);

        Track resent;
        resent.setIdentifier(QStringLiteral("34"));
        resent.setTitle(QStringLiteral("New"));
        // apply takes title and bytes from the resent track even when they are zero, so bytes 100
        // becomes 0. It keeps the stored audio URL when the resent one is empty, and leaves
        // calculatedDurationSeconds alone.
        stored->apply(resent);
        QCOMPARE(stored->title(), QStringLiteral("New"));
        QCOMPARE(stored->bytes(), quint64(0));
        QCOMPARE(stored->audioURL(), QUrl(QStringLiteral("http://h/34.mp3")));
        QCOMPARE(stored->calculatedDurationSeconds(), 181.5);

        // A non-empty URL in the resent track does replace the stored one.
        resent.setAudioURL(QUrl(QStringLiteral("http://h/34-v2.mp3")));
        stored->apply(resent);
        QCOMPARE(stored->audioURL(), QUrl(QStringLiteral("http://h/34-v2.mp3")));
    }

    void playlistApplyKeepsArtworkAndTracks()
    {
        auto stored = RecordStore::make<Playlist>();
        stored->setIdentifier(QStringLiteral("12"));
        stored->setMode(Playlist::modeOpen);
        stored->setArtworkURL(QUrl(QStringLiteral("http://h/art.png")));
        auto track = RecordStore::make<Track>();
        stored->setTracks({track});

        Playlist incoming;
        incoming.setIdentifier(QStringLiteral("12"));
        incoming.setTitle(QStringLiteral("Mix"));
        incoming.setMode(Playlist::modeIntegrated);
        // The incoming playlist has no artwork and no tracks: apply takes its mode and title,
        // keeps the stored artwork URL and leaves the stored track list at one.
        stored->apply(incoming);
        QCOMPARE(stored->mode(), Playlist::modeIntegrated);
        QCOMPARE(stored->title(), QStringLiteral("Mix"));
        QCOMPARE(stored->artworkURL(), QUrl(QStringLiteral("http://h/art.png")));
        QCOMPARE(stored->tracks().size(), 1);
    }

    void entryIdentifierAndRow()
    {
        const auto entry = PlaylistTrack::create(QStringLiteral("12"), QStringLiteral("34"), 0);
        // Entry identifiers read playlist_track@position, so playlist 12, track 34 and position 0
        // give "12_34@0".
        QCOMPARE(entry->identifier(), QStringLiteral("12_34@0"));
        QVERIFY(!entry->pk().isEmpty());
        QCOMPARE(RecordStore::save(entry), SaveResult::Succeeded);
        // The table holds each (playlist, track, position) once.
        const auto twin = PlaylistTrack::create(QStringLiteral("12"), QStringLiteral("34"), 0);
        // The twin gets its own primary key, so its save can only fail on the repeated (playlist,
        // track, position) triple.
        QVERIFY(twin->pk() != entry->pk());
        QCOMPARE(RecordStore::save(twin), SaveResult::Failed);
        const auto moved = PlaylistTrack::create(QStringLiteral("12"), QStringLiteral("34"), 1);
        // The same track at another position is a different triple and is accepted.
        QCOMPARE(RecordStore::save(moved), SaveResult::Succeeded);
        QCOMPARE(moved->identifier(), QStringLiteral("12_34@1"));
    }

    void progressTextLeavesOutTheQuery()
    {
        // An empty identifier and URL print as (null), and the float prints with six decimals.
        DownloadProgress sum;
        sum.downloadProgress = 0.4f;
        sum.expectedFileSizeBytes = 1000;
        sum.receivedFileSizeBytes = 400;
        QCOMPARE(sum.description(),
                 QStringLiteral("<DownloadProgress: self.identifier=(null), self.url=(null), "
                                "self.downloadProgress=0.400000, self.expectedFileSizeBytes=1000, "
                                "self.receivedFileSizeBytes=400>"));
        DownloadProgress one;
        one.identifier = QStringLiteral("abc.mp3");
        // The printed URL drops the user info and the whole query, so neither the password nor the
        // signed query appears in the text.
        one.url = QUrl(QStringLiteral("https://user:pw@cdn.example/a.mp3?sig=SECRET"));
        QVERIFY(one.description().contains(QStringLiteral("self.url=https://cdn.example/a.mp3,")));
        QVERIFY(!one.description().contains(QStringLiteral("SECRET")));
        QVERIFY(!one.description().contains(QStringLiteral("pw")));
    }

private:
    // Optional so init and cleanup can create and release a temporary home for each test.
    std::optional<test::TempHome> m_home;
};

QTEST_GUILESS_MAIN(TestPlaylistRecords)
#include "tst_playlistrecords.moc"
