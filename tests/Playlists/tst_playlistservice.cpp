/*
 * Tests the playlist service over a real database in a fresh temporary home per test, with a
 * FakeDownloads object installed as the download side. Playlists built as the server would send
 * them are saved through savePlaylist inside a transaction that commits or rolls back. They are
 * then read back through the service, the cache and raw SQL on the PlaylistTrack, Playlist and
 * Track tables. The sync tests read what the fake records or is given, and captured log lines are
 * checked where the service reports. init and cleanup set these pieces up and tear them down in
 * mirrored order, clearing the cache so no record outlives its database.
 */
#include "FakeDownloads.h"
#include "Platform/Core/Logging.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Playlist/PlaylistCache.h"
#include "Services/Playlist/PlaylistService.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"

#include <QTest>
#include <algorithm>
#include <optional>

using namespace pt;

namespace {

struct TrackSpec
{
    QString identifier;
    QString url; // empty: the server sent no "audio_url"
    // Zero unless set; it becomes the track's bytes and the size sent with its download request.
    quint64 bytes = 0;
};

TrackPtr serverTrack(const TrackSpec &spec)
{
    auto track = RecordStore::make<Track>();
    track->setIdentifier(spec.identifier);
    track->setTitle(QStringLiteral("Track ") + spec.identifier);
    // An empty spec url gives an empty QUrl, the same as a payload without audio_url.
    track->setAudioURL(QUrl(spec.url));
    track->setBytes(spec.bytes);
    return track;
}

PlaylistPtr serverPlaylist(const QString &identifier, const QString &mode,
                           const QList<TrackSpec> &tracks)
{
    auto playlist = RecordStore::make<Playlist>();
    playlist->setIdentifier(identifier);
    playlist->setTitle(QStringLiteral("Mix"));
    playlist->setMode(mode);
    // Tracks keep the order of the spec list, which becomes their stored positions.
    TrackList records;
    for (const TrackSpec &spec : tracks)
        records.append(serverTrack(spec));
    playlist->setTracks(records);
    return playlist;
}

// Saves as the class detail sync does: one transaction, rolled back when the save fails or
// when the caller asks for it, inside a notice batch.
bool saveInTransaction(const PlaylistPtr &playlist, bool rollBack = false)
{
    // QVERIFY inside the lambda only leaves the lambda early; the test is still marked failed.
    bool saved = false;
    // The batch is destroyed after inDatabase returns, that is after the commit or rollback has
    // run.
    RecordNotificationBatch batch;
    RecordStore::inDatabase([&](Database &db) {
        QVERIFY(db.beginTransaction());
        saved = PlaylistService::shared().savePlaylist(playlist);
        if (saved && !rollBack)
            QVERIFY(db.commit());
        else
            QVERIFY(db.rollback());
    });
    // True only when the save succeeded and was committed; a requested rollback reports false even
    // after a successful save.
    return saved && !rollBack;
}

QStringList identifiersOf(const TrackList &tracks)
{
    QStringList identifiers;
    for (const TrackPtr &track : tracks)
        identifiers.append(track->identifier());
    return identifiers;
}

// The stored entries of a playlist as "track@position", in position order.
QStringList storedEntries(const QString &playlistIdentifier)
{
    QStringList entries;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(QStringLiteral(
            "SELECT trackIdentifier, position FROM PlaylistTrack WHERE playlistIdentifier = ? "
            "ORDER BY position"));
        statement.bind({playlistIdentifier});
        while (statement.step() == SqlStatement::Step::Row)
            entries.append(statement.value(0).toString() + QLatin1Char('@') +
                           statement.value(1).toString());
    });
    return entries;
}

QString storedColumn(const QString &sql, const QString &key)
{
    // Empty when no row matches the key.
    QString text;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(sql);
        statement.bind({key});
        if (statement.step() == SqlStatement::Step::Row)
            text = statement.value(0).toString();
    });
    return text;
}

// Four of the five tracks have a file URL: track 3 has none, track 4's URL carries a query and
// track 5 announces 0 bytes.
const QList<TrackSpec> kFiveTracks{
    {QStringLiteral("1"), QStringLiteral("http://h/1.wav"), 100},
    {QStringLiteral("2"), QStringLiteral("http://h/2.wav"), 200},
    {QStringLiteral("3"), QString(), 300},
    {QStringLiteral("4"), QStringLiteral("http://h/4.wav?sig=x"), 400},
    {QStringLiteral("5"), QStringLiteral("http://h/5.wav"), 0},
};

} // namespace

// The playlist repository over the real database, and its bridge to a fake download service.
class TestPlaylistService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PlaylistService::shared(); }
    void init()
    {
        m_home.emplace();
        QVERIFY(StorageService().open());
        // Cleared per test, because otherwise the cache could serve records saved into the
        // previous test's database.
        PlaylistCache::shared().clear();
        m_downloads.emplace();
        // The fake is installed by address; cleanup uninstalls it before destroying it.
        PlaylistDownloads::install(&*m_downloads);
        m_log.clear();
        // Every system log line is appended to m_log for the tests that check logging.
        SystemLog::setCapture([this](const QString &line) { m_log.append(line); });
    }
    void cleanup()
    {
        test::spin(); // deliver the notices of this test while its fake is installed
        SystemLog::setCapture({});
        // Uninstalled before the reset below, so no pointer to the destroyed fake stays installed.
        PlaylistDownloads::install(nullptr);
        m_downloads.reset();
        StorageService::close();
        m_home.reset();
    }

    void readsOnlyWhatIsStored()
    {
        PlaylistService &service = PlaylistService::shared();
        // An empty identifier and an identifier never stored both read as nothing.
        QVERIFY(!service.playlistWithIdentifier(QString()));
        QVERIFY(!service.playlistWithIdentifier(QStringLiteral("12")));
        QVERIFY(!service.trackForIdentifier(QStringLiteral("1")));
        QVERIFY(service.tracksForPlaylistIdentifier(QStringLiteral("12")).isEmpty());
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Playlist>(QStringLiteral("12")));

        // The misses above cached nothing that hides a later save.
        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("12"), Playlist::modeOpen,
                           {{QStringLiteral("34"), {}}, {QStringLiteral("35"), {}}})));
        const PlaylistPtr playlist = service.playlistWithIdentifier(QStringLiteral("12"));
        QVERIFY(playlist);
        QCOMPARE(playlist->mode(), Playlist::modeOpen);
        QCOMPARE(identifiersOf(playlist->tracks()), (QStringList{"34", "35"}));
        QCOMPARE(storedEntries(QStringLiteral("12")), (QStringList{"34@0", "35@1"}));
        // A second read returns the same object, not an equal copy.
        QCOMPARE(service.playlistWithIdentifier(QStringLiteral("12")), playlist);
    }

    void reorderRewritesTheEntriesAndKeepsDroppedTracks()
    {
        PlaylistService &service = PlaylistService::shared();
        QVERIFY(saveInTransaction(serverPlaylist(
            QStringLiteral("12"), QStringLiteral("STANDARD"),
            {{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}, {QStringLiteral("C"), {}}})));
        QCOMPARE(identifiersOf(service.tracksForPlaylistIdentifier(QStringLiteral("12"))),
                 (QStringList{"A", "B", "C"}));

        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("12"), QStringLiteral("STANDARD"),
                           {{QStringLiteral("C"), {}}, {QStringLiteral("A"), {}}})));
        // The save rewrites the entries in the new order; B loses its entry, yet its Track row
        // stays.
        QCOMPARE(storedEntries(QStringLiteral("12")), (QStringList{"C@0", "A@1"}));
        QCOMPARE(identifiersOf(service.playlistWithIdentifier(QStringLiteral("12"))->tracks()),
                 (QStringList{"C", "A"}));
        QVERIFY(RecordStore::instanceWithPrimaryKey<Track>(QStringLiteral("B")));
    }

    void resentPlaylistUpdatesTheStoredOne()
    {
        PlaylistService &service = PlaylistService::shared();
        auto first = serverPlaylist(QStringLiteral("12"), Playlist::modeOpen,
                                    {{QStringLiteral("34"), QStringLiteral("http://h/34.mp3")}});
        first->setArtworkURL(QUrl(QStringLiteral("http://h/class.png")));
        QVERIFY(saveInTransaction(first));
        const PlaylistPtr stored = service.playlistWithIdentifier(QStringLiteral("12"));

        // The mode changes, the artwork stays when none comes, the track keeps its known URL.
        QVERIFY(saveInTransaction(serverPlaylist(QStringLiteral("12"), Playlist::modeIntegrated,
                                                 {{QStringLiteral("34"), QString(), 512}})));
        const PlaylistPtr reread = service.playlistWithIdentifier(QStringLiteral("12"));
        // The stored object is updated in place, so the reread is the same pointer as before.
        QCOMPARE(reread, stored);
        QCOMPARE(reread->mode(), Playlist::modeIntegrated);
        QCOMPARE(reread->artworkURL(), QUrl(QStringLiteral("http://h/class.png")));
        QCOMPARE(storedColumn(QStringLiteral("SELECT mode FROM Playlist WHERE identifier = ?"),
                              QStringLiteral("12")),
                 Playlist::modeIntegrated);
        const TrackPtr track = service.trackForIdentifier(QStringLiteral("34"));
        // The resent track had no URL, so the known one is kept in memory and in the row, while
        // bytes take the new value 512.
        QCOMPARE(track->audioURL(), QUrl(QStringLiteral("http://h/34.mp3")));
        QCOMPARE(track->bytes(), quint64(512));
        QCOMPARE(storedColumn(QStringLiteral("SELECT audioURL FROM Track WHERE identifier = ?"),
                              QStringLiteral("34")),
                 QStringLiteral("http://h/34.mp3"));
    }

    void entryWithoutStoredTrackIsSkipped()
    {
        PlaylistService &service = PlaylistService::shared();
        QVERIFY(saveInTransaction(serverPlaylist(
            QStringLiteral("12"), QStringLiteral("STANDARD"),
            {{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}, {QStringLiteral("C"), {}}})));
        QCOMPARE(RecordStore::remove(service.trackForIdentifier(QStringLiteral("B"))),
                 SaveResult::Succeeded);
        // Clearing the cache makes the next read go through the stored entries, where B's track is
        // now missing.
        PlaylistCache::shared().clear();

        QCOMPARE(identifiersOf(service.tracksForPlaylistIdentifier(QStringLiteral("12"))),
                 (QStringList{"A", "C"}));
        // QStringList::count counts lines equal to "bad", so exactly one such line is logged for
        // the skipped entry.
        QCOMPARE(m_log.count(QStringLiteral("bad")), 1);
    }

    void failedSaveReportsFailureAndRollsBackCleanly()
    {
        PlaylistService &service = PlaylistService::shared();
        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("12"), Playlist::modeOpen,
                           {{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}})));
        QCOMPARE(identifiersOf(service.playlistWithIdentifier(QStringLiteral("12"))->tracks()),
                 (QStringList{"A", "B"}));

        // A track without an identifier cannot be stored: the save says so, the caller rolls
        // back, and neither the database nor the cache keeps anything of the attempt.
        QVERIFY(!saveInTransaction(serverPlaylist(QStringLiteral("12"), Playlist::modeIntegrated,
                                                  {{QStringLiteral("C"), {}}, {QString(), {}}})));
        // Entries, mode and tracks all read as before the failed attempt.
        QCOMPARE(storedEntries(QStringLiteral("12")), (QStringList{"A@0", "B@1"}));
        const PlaylistPtr playlist = service.playlistWithIdentifier(QStringLiteral("12"));
        QCOMPARE(playlist->mode(), Playlist::modeOpen);
        QCOMPARE(identifiersOf(playlist->tracks()), (QStringList{"A", "B"}));
        // C belonged only to the failed attempt and cannot be found.
        QVERIFY(!service.trackForIdentifier(QStringLiteral("C")));
    }

    void rolledBackSaveLeavesNoCachedEntries()
    {
        PlaylistService &service = PlaylistService::shared();
        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("12"), Playlist::modeOpen, {{QStringLiteral("A"), {}}})));
        // The save itself succeeds; a later step of the caller's transaction fails.
        QVERIFY(!saveInTransaction(
            serverPlaylist(QStringLiteral("12"), Playlist::modeOpen, {{QStringLiteral("N"), {}}}),
            true));
        // The rolled-back save leaves the earlier single track A in place, and N cannot be found.
        QCOMPARE(identifiersOf(service.playlistWithIdentifier(QStringLiteral("12"))->tracks()),
                 (QStringList{"A"}));
        QVERIFY(!service.trackForIdentifier(QStringLiteral("N")));
    }

    void integratedPairing_data()
    {
        // tracks is the number of tracks named T0, T1 and so on, with -1 meaning no playlist;
        // paired is the expected track identifier.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("routines");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("paired"); // empty: nothing
        // A track is paired only in INTEGRATED mode, when the track count equals the routine count
        // and the position is below it; position 2 of 5 gives T2.
        QTest::newRow("one track per routine") << "INTEGRATED" << 5 << 5 << 2 << "T2";
        QTest::newRow("first and last") << "INTEGRATED" << 3 << 3 << 0 << "T0";
        QTest::newRow("last") << "INTEGRATED" << 3 << 3 << 2 << "T2";
        QTest::newRow("fewer tracks") << "INTEGRATED" << 4 << 5 << 2 << "";
        QTest::newRow("more tracks") << "INTEGRATED" << 4 << 3 << 0 << "";
        QTest::newRow("position beyond") << "INTEGRATED" << 3 << 3 << 3 << "";
        QTest::newRow("open") << "OPEN" << 5 << 5 << 2 << "";
        QTest::newRow("none") << "NONE" << 5 << 5 << 2 << "";
        QTest::newRow("plain") << "STANDARD" << 5 << 5 << 2 << "";
        QTest::newRow("no playlist") << "INTEGRATED" << -1 << 5 << 2 << "";
    }
    void integratedPairing()
    {
        QFETCH(QString, mode);
        QFETCH(int, tracks);
        QFETCH(int, routines);
        QFETCH(int, position);
        QFETCH(QString, paired);
        PlaylistPtr playlist;
        if (tracks >= 0) {
            QList<TrackSpec> specs;
            for (int i = 0; i < tracks; ++i)
                specs.append({QStringLiteral("T%1").arg(i), {}});
            playlist = serverPlaylist(QStringLiteral("12"), mode, specs);
        }
        // The mode is passed apart from the playlist, and a null playlist is accepted.
        const TrackPtr track = PlaylistService::integratedTrackForRoutinePosition(
            mode, playlist, routines, quint64(position));
        QCOMPARE(track ? track->identifier() : QString(), paired);
    }

    void syncRequestsEveryTrackWithAFile()
    {
        PlaylistService &service = PlaylistService::shared();
        // Syncing an identifier that is not stored starts no download.
        service.syncPlaylistWithIdentifier(QStringLiteral("12")); // not stored
        QVERIFY(m_downloads->begun.isEmpty());

        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("12"), Playlist::modeOpen, kFiveTracks)));
        service.syncPlaylistWithIdentifier(QStringLiteral("12"));
        // One begin call carries the four tracks with a URL, in playlist order with their
        // announced bytes. Track 3, which has no URL, is left out, while track 5 is requested even
        // with 0 bytes.
        QCOMPARE(m_downloads->begun.size(), 1);
        const QList<DownloadRequest> expected{
            {QUrl(QStringLiteral("http://h/1.wav")), 100},
            {QUrl(QStringLiteral("http://h/2.wav")), 200},
            {QUrl(QStringLiteral("http://h/4.wav?sig=x")), 400},
            {QUrl(QStringLiteral("http://h/5.wav")), 0},
        };
        QCOMPARE(m_downloads->begun.first(), expected);
        QCOMPARE(PlaylistService::urlsForPlaylist(service.playlistWithIdentifier("12")).size(), 4);

        // A playlist whose tracks have no files starts nothing.
        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("13"), Playlist::modeOpen, {{QStringLiteral("3"), {}}})));
        service.syncPlaylistWithIdentifier(QStringLiteral("13"));
        // Playlist 13's only track has no URL, so the count of begin calls stays at one.
        QCOMPARE(m_downloads->begun.size(), 1);
    }

    void syncRequired_data()
    {
        // present lists the URLs the fake reports as present. A sync is required only for a stored
        // playlist with at least one of its four file URLs missing; all.mid(0, 3) leaves out
        // 5.wav.
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("required");
        const QStringList all{"http://h/1.wav", "http://h/2.wav", "http://h/4.wav?sig=x",
                              "http://h/5.wav"};
        QTest::newRow("not stored") << "99" << QStringList() << false;
        QTest::newRow("no file yet") << "12" << QStringList() << true;
        QTest::newRow("one missing") << "12" << all.mid(0, 3) << true;
        QTest::newRow("all present") << "12" << all << false;
    }
    void syncRequired()
    {
        QFETCH(QString, playlist);
        QFETCH(QStringList, present);
        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("12"), Playlist::modeOpen, kFiveTracks)));
        // The fake answers presence by URL text.
        m_downloads->presentFiles = QSet<QString>(present.begin(), present.end());
        QTEST(PlaylistService::shared().syncRequiredForPlaylistWithIdentifier(playlist),
              "required");
    }

    void syncInProgress_data()
    {
        // held is one download the fake reports as held, and failed is whether it failed. A held
        // download of one of the playlist's files counts as in progress whether running or failed;
        // one for another URL does not.
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("inProgress");
        QTest::newRow("nothing held") << QString() << false << false;
        QTest::newRow("running") << "http://h/2.wav" << false << true;
        QTest::newRow("failed") << "http://h/4.wav?sig=x" << true << true;
        QTest::newRow("another playlist's") << "http://h/other.wav" << false << false;
    }
    void syncInProgress()
    {
        QFETCH(QString, held);
        QFETCH(bool, failed);
        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("12"), Playlist::modeOpen, kFiveTracks)));
        if (!held.isEmpty())
            m_downloads->heldDownloads.insert(held, failed);
        QTEST(PlaylistService::shared().isSyncInProgressForPlaylistWithIdentifier("12"),
              "inProgress");
    }

    void progressIsTheSumOverThePlaylistsFiles()
    {
        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("12"), Playlist::modeOpen, kFiveTracks)));
        // The fields in order are identifier, url, downloadProgress, expected bytes and received
        // bytes.
        m_downloads->progress.insert(QStringLiteral("http://h/1.wav"),
                                     DownloadProgress{{}, {}, 0.25f, 400, 100});
        m_downloads->progress.insert(QStringLiteral("http://h/5.wav"),
                                     DownloadProgress{{}, {}, 0.5f, 600, 300});
        m_downloads->progress.insert(QStringLiteral("http://h/other.wav"),
                                     DownloadProgress{{}, {}, 1.0f, 50, 50});

        const DownloadProgress sum =
            PlaylistService::shared().syncProgressForPlaylistWithIdentifier("12");
        // Only the playlist's files count: expected 400 + 600 = 1000 and received 100 + 300 = 400,
        // while other.wav is ignored.
        QCOMPARE(sum.expectedFileSizeBytes, 1000);
        QCOMPARE(sum.receivedFileSizeBytes, 400);
        // The overall progress is received over expected, 400 / 1000 = 0.4, not the mean 0.375 of
        // the two file fractions.
        QCOMPARE(sum.downloadProgress, 0.4f);
        // The fake is asked once for each of the four track URLs, whether or not it holds progress
        // for it.
        QCOMPARE(m_downloads->askedURLs.size(), 4);
        QCOMPARE(m_log.size(), 1);
        // A single log line carries the playlist identifier and the summed description.
        QCOMPARE(m_log.first(), QStringLiteral("Playlist progress: 12 - > ") + sum.description());
    }

    void automaticDownloadFollowsTheOption()
    {
        // Off (the default): storing tracks starts nothing.
        QVERIFY(saveInTransaction(
            serverPlaylist(QStringLiteral("12"), Playlist::modeOpen, kFiveTracks)));
        // The spin gives any queued notice a chance to run before asserting that nothing started.
        test::spin(50);
        QVERIFY(m_downloads->begun.isEmpty());

        // On: the tracks stored or changed by one save arrive as one notice, after it.
        m_downloads->autoDownload = true;
        // Track 1 changes its bytes and track 6 is new; tracks 2 to 5 are resent unchanged.
        QList<TrackSpec> changed = kFiveTracks;
        changed[0].bytes = 101;
        changed.append({QStringLiteral("6"), QStringLiteral("http://h/6.wav"), 600});
        QVERIFY(
            saveInTransaction(serverPlaylist(QStringLiteral("12"), Playlist::modeOpen, changed)));
        // QTRY_COMPARE waits because the requests follow the save's notice, not the save call
        // itself.
        QTRY_COMPARE(m_downloads->begun.size(), 2);
        // The new track comes first, then the changed one, each in its own begin call; unchanged
        // tracks are not requested.
        QCOMPARE(m_downloads->begun.at(0),
                 (QList<DownloadRequest>{{QUrl(QStringLiteral("http://h/6.wav")), 600}}));
        QCOMPARE(m_downloads->begun.at(1),
                 (QList<DownloadRequest>{{QUrl(QStringLiteral("http://h/1.wav")), 101}}));
        QVERIFY(m_log.contains(QStringLiteral("Auto download of 1 tracks")));
    }

    // Every class detail a long sync stores saves its playlist, and one stored before is read
    // into the cache as it is saved again: a playlist and its tracks stay in memory only while
    // the cache keeps them. Those saved first are let go as later ones come; the latest are
    // still read from the cache.
    void savedPlaylistsStayOnlyWhileCached()
    {
        // Ten transactions of forty cover ids 1 to 400.
        constexpr int kPlaylists = 400;
        // Weak pointers watch the records without keeping them alive.
        std::vector<std::weak_ptr<Record>> early;
        const auto sent = [](int id) {
            const QString track = QString::number(id * 10);
            return serverPlaylist(QString::number(id), Playlist::modeIntegrated,
                                  {{track, QStringLiteral("http://h/%1.wav").arg(track), 100}});
        };
        // Forty to a transaction: a commit each would only wait for the disk.
        for (int first = 1; first <= kPlaylists; first += 40) {
            RecordNotificationBatch batch;
            RecordStore::inDatabase([&](Database &db) {
                QVERIFY(db.beginTransaction());
                for (int id = first; id < first + 40; ++id) {
                    // Each id is saved twice: first this object, which may be watched, then a
                    // fresh one with the same content.
                    const PlaylistPtr playlist = sent(id);
                    QVERIFY(PlaylistService::shared().savePlaylist(playlist));
                    // The class updated on the server.
                    QVERIFY(PlaylistService::shared().savePlaylist(sent(id)));
                    // Only ids 1 to 200 are watched, the half saved first.
                    if (id <= kPlaylists / 2) {
                        early.emplace_back(playlist);
                        // The watched track is the one held by the first saved object.
                        early.emplace_back(playlist->tracks().constFirst());
                    }
                }
                QVERIFY(db.commit());
            });
        }
        test::spin(); // the change notices hold their records until delivered
        // After the spin, none of the watched playlists or tracks is still alive.
        QCOMPARE(
            std::count_if(early.begin(), early.end(), [](const auto &r) { return !r.expired(); }),
            0);
        // The last playlist saved is still served by the cache, with its single track 4000.
        const PlaylistPtr last =
            PlaylistCache::shared().playlistWithIdentifier(QString::number(kPlaylists));
        QVERIFY(last);
        QCOMPARE(identifiersOf(last->tracks()), QStringList{QString::number(kPlaylists * 10)});
    }

private:
    std::optional<test::TempHome> m_home;
    // Optional so each test installs a new fake and destroys it in cleanup.
    std::optional<FakeDownloads> m_downloads;
    // Captured log lines, cleared in init.
    QStringList m_log;
};

QTEST_GUILESS_MAIN(TestPlaylistService)
#include "tst_playlistservice.moc"
