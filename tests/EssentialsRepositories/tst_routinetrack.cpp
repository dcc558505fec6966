/*
 * Checks which track a routine gets from its class's playlist. Each row stores class 1 with
 * routines numbered from 101 and, unless the track count is negative, playlist 9 in a given mode
 * with tracks numbered from 501. It then asks the class service for the track of the routine at
 * one position. Only the INTEGRATED rows with one track per routine expect a track, the one at the
 * routine's own position. Every other row expects none.
 */
#include "EssentialsRecords/EssentialsTestDatabase.h"
#include "EssentialsTree.h"
#include "Platform/Core/MemoryWarning.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Services/Playlist/PlaylistService.h"

#include <QTest>

namespace {

// Stores the class with `routines` routines and, when tracks >= 0, its playlist of that many.
void storeClass(const QString &mode, int routines, int tracks)
{
    QList<tree::RoutineSpec> specs;
    // Routine `i` gets identifier `101 + i`; for example, five routines are 101 to 105.
    for (int i = 0; i < routines; ++i)
        specs.append(tree::RoutineSpec{QString::number(101 + i), {}, {}});
    auto cls = tree::makeClass(QStringLiteral("1"), specs);
    // With a negative track count the class names no playlist and none is saved.
    if (tracks >= 0) {
        cls->setPlaylistIdentifier(QStringLiteral("9"));
        cls->setPlaylistMode(mode);
    }
    QVERIFY(tree::saveTree(cls));
    if (tracks < 0)
        return;
    auto playlist = pt::RecordStore::make<Playlist>();
    playlist->setIdentifier(QStringLiteral("9"));
    playlist->setMode(mode);
    TrackList records;
    // Track `i` gets identifier `501 + i`, matching routine `101 + i` by position.
    for (int i = 0; i < tracks; ++i) {
        auto track = pt::RecordStore::make<Track>();
        track->setIdentifier(QString::number(501 + i));
        records.append(track);
    }
    playlist->setTracks(records);
    pt::RecordNotificationBatch batch;
    // The playlist and its tracks are saved inside a committed transaction.
    pt::RecordStore::inDatabase([&](pt::Database &db) {
        QVERIFY(db.beginTransaction());
        QVERIFY(PlaylistService::shared().savePlaylist(playlist));
        QVERIFY(db.commit());
    });
}

} // namespace

class TestRoutineTrack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        pt::MemoryPressure::purgeAll();
        m_db.emplace();
        QVERIFY(m_db->isOpen());
    }
    void cleanup() { m_db.reset(); }

    void pairsOnlyAnIntegratedPlaylistWithOneTrackPerRoutine_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("routines");
        QTest::addColumn<int>("tracks"); // -1: the class names no playlist
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected"); // empty: no track
        // Position 2 is routine 103, and with five tracks it pairs with the third track, 503.
        QTest::newRow("integrated, one per routine") << "INTEGRATED" << 5 << 5 << 2 << "503";
        QTest::newRow("integrated, first routine") << "INTEGRATED" << 5 << 5 << 0 << "501";
        // Four tracks for five routines gives no track even at position 2, which has a track.
        QTest::newRow("integrated, one track short") << "INTEGRATED" << 5 << 4 << 2 << "";
        QTest::newRow("open playlist") << "OPEN" << 5 << 5 << 2 << "";
        QTest::newRow("mode none") << "NONE" << 5 << 5 << 2 << "";
        QTest::newRow("no playlist") << "" << 5 << -1 << 2 << "";
    }
    void pairsOnlyAnIntegratedPlaylistWithOneTrackPerRoutine()
    {
        QFETCH(QString, mode);
        QFETCH(int, routines);
        QFETCH(int, tracks);
        QFETCH(int, position);
        QFETCH(QString, expected);
        storeClass(mode, routines, tracks);
        const auto routine =
            EssentialsRoutineService::shared().routineWithIdentifier(QString::number(101 + position));
        QVERIFY(routine);
        const TrackPtr track = EssentialsClassService::shared().trackForRoutine(routine);
        // A null track compares as an empty string, which the data rows use for "no track".
        QCOMPARE(track ? track->identifier() : QString(), expected);
    }

private:
    std::optional<EssentialsTestDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestRoutineTrack)
#include "tst_routinetrack.moc"
