// Every repository save that applies a server copy onto a held record: when the save fails, or
// the transaction around it rolls back, the held record equals a fresh read of its row and its
// memory-only children are the ones it had before.
#include "EssentialsRecords/EssentialsTestDatabase.h"
#include "EssentialsTree.h"
#include "Platform/Core/MemoryWarning.h"
#include "Services/Playlist/PlaylistCache.h"
#include "Services/Playlist/PlaylistService.h"
#include "Services/Program/ProgramService.h"
#include "Services/Storage/ModelHelper.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"

#include <QMetaProperty>
#include <QTest>
#include <functional>

using pt::RecordStore;
using tree::ExerciseSpec;
using tree::RoutineSpec;

namespace {

// Builds a UTC timestamp at 08:00 on day `d` of one fixed month. A larger `d` gives a later time,
// so `day(20)` marks a server copy as newer than records stamped `day(1)` or `day(5)`.
QDateTime day(int d)
{
    return QDateTime(QDate(2015, 3, d), QTime(8, 0), QTimeZone::utc());
}

using Children = QList<const void *>;

// Keeps each record's raw pointer in list order. Comparing two results therefore checks that the
// very same instances remain in the same order, not merely equal values.
template <typename T> Children identities(const QList<std::shared_ptr<T>> &records)
{
    Children children;
    for (const auto &record : records)
        children.append(record.get());
    return children;
}

// Asks the record store for the instance of `T` with this primary key. The test calls it only
// after storage is reopened, so the answer is built from the row as it now stands.
template <typename T> pt::RecordPtr readFresh(const QString &key)
{
    return RecordStore::instanceWithPrimaryKey<T>(key);
}

// A repository's record held in memory, and the repository's save of a server copy of it.
struct Case
{
    // Name of the table the refusing trigger is attached to, so the repository's UPDATE on that
    // table aborts.
    QString table;
    pt::RecordPtr (*freshRead)(const QString &key) = nullptr;
    // Stores the record (with what hangs below it) and answers the instance a caller holds.
    std::function<pt::RecordPtr()> storeAndHold;
    // The record's memory-only children, by identity.
    std::function<Children(const pt::RecordPtr &)> children = [](const auto &) {
        // By default a case has no memory-only children, so the before and after comparison sees
        // two empty lists.
        return Children{};
    };
    // Applies a changed server copy and saves; answers whether the repository reported
    // success, or nothing when it reports no result.
    std::function<std::optional<bool>()> saveServerCopy;
};

// Summary 1 of program 11. Its title and server update time vary, so the stored copy (`day(5)`)
// and the server copy (`day(20)`) differ in columns the test compares.
EssentialsClassSummaryPtr summary(const QString &title, const QDateTime &updated)
{
    auto record = RecordStore::make<EssentialsClassSummary>();
    record->setIdentifier(QStringLiteral("1"));
    record->setTitle(title);
    record->setProgramIdentifier(QStringLiteral("11"));
    record->setReleaseDate(day(1));
    record->setServerCreatedAt(day(1));
    record->setServerUpdatedAt(updated);
    return record;
}

// Class 1 with routine 11 (guide, exercise 111 of two columns), stored and read back.
bool storeClassTree()
{
    // The class, routine, exercise, column and guide cases each call this, so every one starts
    // from the same stored tree. Those callers ignore the result; the test checks the held record
    // with `existsInDatabase` instead.
    return tree::saveTree(
        tree::makeClass(QStringLiteral("1"),
                        {RoutineSpec{QStringLiteral("11"),
                                     {ExerciseSpec{QStringLiteral("111"), {"Squat", "10"}}},
                                     QStringLiteral("Tips")}},
                        QStringLiteral("Stored")));
}

// A server copy of class 1 whose routine, exercise and title all differ from the stored tree.
EssentialsClassPtr changedClass()
{
    auto copy = tree::makeClass(
        QStringLiteral("1"),
        {RoutineSpec{QStringLiteral("12"), {ExerciseSpec{QStringLiteral("121"), {"Row"}}}, {}}},
        QStringLiteral("Server"));
    // The server update time is set to the later day.
    copy->setServerUpdatedAt(day(20));
    return copy;
}

TrackPtr track(const QString &identifier, const QString &title)
{
    auto record = RecordStore::make<Track>();
    record->setIdentifier(identifier);
    record->setTitle(title);
    // The audio URL is derived from the identifier, e.g. track "501" gets `.../501.mp3`, so each
    // track differs in a column as well as its key.
    record->setAudioURL(QUrl(QStringLiteral("https://cdn.example/%1.mp3").arg(identifier)));
    return record;
}

PlaylistPtr playlist(const QString &title, const TrackList &tracks)
{
    auto record = RecordStore::make<Playlist>();
    record->setIdentifier(QStringLiteral("12"));
    record->setTitle(title);
    record->setMode(Playlist::modeIntegrated);
    record->setTracks(tracks);
    return record;
}

ProgramPtr program(const QString &name)
{
    auto record = RecordStore::make<Program>();
    record->setIdentifier(QStringLiteral("3"));
    record->setName(name);
    record->setMasterTemplate(QStringLiteral("ESSENTIALS"));
    record->setTemplateKey(QStringLiteral("TEMPLATE_A"));
    record->setCustomerTemplateIdentifier(QStringLiteral("9"));
    return record;
}

// Turns a repository's `SaveResult` into the optional a `Case` answers, through the shared
// `ModelHelper` mapping.
std::optional<bool> reported(pt::SaveResult result)
{
    return ModelHelper::successForSaveResult(result);
}

// Builds one `Case` per kind, keyed by the names the data table lists. The records each case uses
// are made only when its functions run, after `init` has opened the database.
QHash<QString, Case> cases()
{
    QHash<QString, Case> all;

    all.insert("summary",
               {.table = "EssentialsClassSummary",
                .freshRead = readFresh<EssentialsClassSummary>,
                .storeAndHold =
                    [] {
                        EssentialsClassSummaryService::shared().saveSummary(
                            summary(QStringLiteral("Stored"), day(5)));
                        return EssentialsClassSummaryService::shared().summaryWithIdentifier(
                            QStringLiteral("1"));
                    },
                .saveServerCopy =
                    [] {
                        return reported(EssentialsClassSummaryService::shared().saveSummary(
                            summary("Server", day(20))));
                    }});
    all.insert(
        "class",
        {.table = "EssentialsClass",
         .freshRead = readFresh<EssentialsClass>,
         .storeAndHold =
             [] {
                 storeClassTree();
                 return EssentialsClassService::shared().classWithIdentifier(QStringLiteral("1"));
             },
         .children =
             [](const pt::RecordPtr &record) {
                 // The held record came from `classWithIdentifier`, so the cast is to
                 // `EssentialsClass`. Its children are its routines followed by its guide.
                 const auto held = std::static_pointer_cast<EssentialsClass>(record);
                 return identities(held->routines()) << held->guide().get();
             },
         .saveServerCopy =
             [] { return reported(EssentialsClassService::shared().saveClass(changedClass())); }});
    all.insert("routine",
               {.table = "EssentialsRoutine",
                .freshRead = readFresh<EssentialsRoutine>,
                .storeAndHold =
                    [] {
                        storeClassTree();
                        return EssentialsRoutineService::shared().routineWithIdentifier(
                            QStringLiteral("11"));
                    },
                .children =
                    [](const pt::RecordPtr &record) {
                        const auto held = std::static_pointer_cast<EssentialsRoutine>(record);
                        return identities(held->exercises()) << held->guide().get();
                    },
                .saveServerCopy =
                    [] {
                        // Takes routine 12 from the server class and gives it identifier 11 and
                        // class 1, so the save addresses the stored routine 11 with changed
                        // contents.
                        auto copy = changedClass()->routines().first();
                        copy->setIdentifier(QStringLiteral("11"));
                        copy->setClassIdentifier(QStringLiteral("1"));
                        return reported(EssentialsRoutineService::shared().saveRoutine(copy));
                    }});
    all.insert("exercise",
               {.table = "EssentialsExercise",
                .freshRead = readFresh<EssentialsExercise>,
                .storeAndHold =
                    [] {
                        storeClassTree();
                        return EssentialsExerciseService::shared().exerciseWithIdentifier(
                            QStringLiteral("111"));
                    },
                .children =
                    [](const pt::RecordPtr &record) {
                        return identities(
                            std::static_pointer_cast<EssentialsExercise>(record)->columns());
                    },
                .saveServerCopy =
                    [] {
                        // The server class's exercise 121 is readdressed to stored exercise 111
                        // under routine 11 and class 1. Marking it a divider changes one more
                        // column.
                        auto copy = changedClass()->routines().first()->exercises().first();
                        copy->setIdentifier(QStringLiteral("111"));
                        copy->setRoutineIdentifier(QStringLiteral("11"));
                        copy->setClassIdentifier(QStringLiteral("1"));
                        copy->setDivider(true);
                        return reported(EssentialsExerciseService::shared().saveExercise(copy));
                    }});
    all.insert("column",
               {.table = "EssentialsExerciseColumn",
                .freshRead = readFresh<EssentialsExerciseColumn>,
                .storeAndHold =
                    [] {
                        storeClassTree();
                        return EssentialsExerciseService::shared().exerciseColumnWithIdentifier(
                            QStringLiteral("111_0"));
                    },
                .saveServerCopy =
                    [] {
                        // The column copy names exercise 111 and a new value but is given no
                        // identifier of its own.
                        auto copy = RecordStore::make<EssentialsExerciseColumn>();
                        copy->setExerciseIdentifier(QStringLiteral("111"));
                        copy->setValue(QStringLiteral("Lunge"));
                        return reported(
                            EssentialsExerciseService::shared().saveExerciseColumn(copy));
                    }});
    all.insert("guide", {.table = "EssentialsGuide",
                         .freshRead = readFresh<EssentialsGuide>,
                         .storeAndHold =
                             [] {
                                 storeClassTree();
                                 return EssentialsGuideService::shared().guideWithIdentifier(
                                     QStringLiteral("routine_11"));
                             },
                         .saveServerCopy =
                             [] {
                                 auto copy = RecordStore::make<EssentialsGuide>();
                                 copy->setIdentifier(QStringLiteral("routine_11"));
                                 copy->setTitle(QStringLiteral("New tips"));
                                 return reported(EssentialsGuideService::shared().saveGuide(copy));
                             }});
    all.insert(
        "playlist",
        {.table = "Playlist",
         .freshRead = readFresh<Playlist>,
         .storeAndHold =
             [] {
                 PlaylistService::shared().savePlaylist(playlist("Stored", {track("501", "One")}));
                 // Clearing the cache after the save makes the following read go past any entry
                 // the save left in the cache.
                 PlaylistCache::shared().clear();
                 return PlaylistService::shared().playlistWithIdentifier(QStringLiteral("12"));
             },
         .children =
             [](const pt::RecordPtr &record) {
                 return identities(std::static_pointer_cast<Playlist>(record)->tracks());
             },
         .saveServerCopy =
             [] {
                 // `savePlaylist` answers a plain bool, so it is wrapped rather than passed
                 // through `reported`.
                 return std::optional(PlaylistService::shared().savePlaylist(
                     playlist("Server", {track("502", "Two"), track("503", "Three")})));
             }});
    all.insert(
        "track",
        {.table = "Track",
         .freshRead = readFresh<Track>,
         .storeAndHold =
             [] {
                 PlaylistService::shared().saveTrack(track("501", "Stored"));
                 return PlaylistService::shared().trackForIdentifier(QStringLiteral("501"));
             },
         .saveServerCopy =
             [] { return reported(PlaylistService::shared().saveTrack(track("501", "Server"))); }});
    all.insert("program",
               {.table = "Program",
                .freshRead = readFresh<Program>,
                .storeAndHold =
                    [] {
                        // A new `ProgramService` is made for each call; no shared instance is
                        // used.
                        ProgramService().applyServerPrograms({program("Stored")});
                        return ProgramService().programWithIdentifier(QStringLiteral("3"));
                    },
                .saveServerCopy =
                    [] {
                        // The program sync reports no result of its own.
                        ProgramService().applyServerPrograms({program("Server")});
                        // An empty optional makes the test skip its success check for this case.
                        return std::optional<bool>();
                    }});
    return all;
}

// The values of every column property; memory-only fields are no properties.
QVariantMap columnValues(const pt::RecordPtr &record)
{
    QVariantMap values;
    // `propertyCount` includes inherited properties, so columns declared on base classes are
    // compared too.
    const QMetaObject *meta = record->recordMetaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        values.insert(QString::fromLatin1(meta->property(i).name()),
                      record->value(meta->property(i).name()));
    return values;
}

} // namespace

class TestRepositoryRollback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Drops instances kept in memory by earlier tests, so a read here cannot return a record
        // held from a previous row.
        pt::MemoryPressure::purgeAll();
        PlaylistCache::shared().clear();
        // Each test gets a newly made test database; `cleanup` destroys it again.
        m_db.emplace();
        QVERIFY(m_db->isOpen());
        EssentialsClassService::shared(); // builds the invalidation chain
    }
    void cleanup() { m_db.reset(); }

    void heldRecordFollowsTheDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ownSaveFails");
        // Each kind yields two rows. In one, a trigger makes the repository's own UPDATE fail. In
        // the other, the save succeeds and only the rollback afterwards undoes it.
        for (const char *kind : {"summary", "class", "routine", "exercise", "column", "guide",
                                 "playlist", "track", "program"}) {
            QTest::addRow("%s update fails", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s saved, later failure rolls back", kind)
                << QString::fromLatin1(kind) << false;
        }
    }
    void heldRecordFollowsTheDatabase()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ownSaveFails);
        const Case testCase = cases().value(kind);
        const pt::RecordPtr held = testCase.storeAndHold();
        QVERIFY(held && held->existsInDatabase());
        // Captured before any save, so the check after the rollback can see whether the save
        // replaced memory-only children on the held instance.
        const Children childrenBefore = testCase.children(held);
        // `RAISE(ABORT)` aborts any UPDATE on the case's table. As a TEMP trigger it exists only
        // on this connection.
        if (ownSaveFails)
            QVERIFY(EssentialsTestDatabase::execute(
                QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON \"%1\" BEGIN "
                               "SELECT RAISE(ABORT, 'refused'); END")
                    .arg(testCase.table)));

        RecordStore::inDatabase([&](pt::Database &db) {
            QVERIFY(db.beginTransaction());
            // The save runs inside an open transaction, so the rollback below also undoes anything
            // the save wrote when it succeeded.
            const std::optional<bool> saved = testCase.saveServerCopy();
            // Cases that report no result, such as the program sync, skip this comparison.
            if (saved)
                QCOMPARE(*saved, !ownSaveFails);
            QVERIFY(db.rollback()); // what a failure further on in the transaction does
        });
        // Removes the trigger before the fresh read. `IF EXISTS` covers the rows that never
        // created it.
        EssentialsTestDatabase::execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.refuse"));

        // Whether or not the save reported success, the held instance must still point at the same
        // children it had before.
        QCOMPARE(testCase.children(held), childrenBefore);
        // A fresh read of the row, by a new connection that holds no instance yet.
        const QString key = held->primaryKeyValue().toString();
        // Closing and reopening storage gives a connection with no instances yet, so `freshRead`
        // must build a new record from the row.
        StorageService::close();
        QVERIFY(StorageService().open());
        const pt::RecordPtr fresh = testCase.freshRead(key);
        // A fresh instance distinct from `held` shows the read did not return the held object
        // itself.
        QVERIFY(fresh && fresh != held);
        // After the rollback the row holds the stored values, so every column property of the held
        // record must match it.
        QCOMPARE(columnValues(held), columnValues(fresh));
    }

private:
    // Kept in an optional so `init` can make a new database and `cleanup` can destroy it for every
    // data row.
    std::optional<EssentialsTestDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestRepositoryRollback)
#include "tst_repositoryrollback.moc"
