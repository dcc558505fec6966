#include "EssentialsRecords/EssentialsTestDatabase.h"
#include "EssentialsTree.h"
#include "Platform/Core/MemoryWarning.h"
#include "PlatformStorage/SaveResultPrinting.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"

#include <QTest>
#include <algorithm>

using pt::RecordStore;
using pt::SaveResult;
using tree::ExerciseSpec;
using tree::RoutineSpec;

namespace {

QStringList identifiers(const auto &records)
{
    QStringList ids;
    for (const auto &record : records)
        ids.append(record->identifier());
    return ids;
}

QStringList columnValues(const EssentialsExercisePtr &exercise)
{
    QStringList values;
    for (const auto &column : exercise->columns())
        values.append(column->value());
    return values;
}

EssentialsClassSummaryPtr summary(const QString &id, const QDateTime &released,
                                  const QDateTime &updated)
{
    auto record = RecordStore::make<EssentialsClassSummary>();
    record->setIdentifier(id);
    record->setTitle(QStringLiteral("Summary ") + id);
    record->setProgramIdentifier(QStringLiteral("11"));
    record->setReleaseDate(released);
    record->setServerCreatedAt(released);
    record->setServerUpdatedAt(updated);
    return record;
}

QDateTime day(int d)
{
    return QDateTime(QDate(2015, 3, d), QTime(8, 0), QTimeZone::utc());
}

// A class of 4 routines, each with a guide and 10 exercises of 2 columns: 129 records.
EssentialsClassPtr largeTree(int id)
{
    QList<RoutineSpec> routines;
    for (int r = 1; r <= 4; ++r) {
        const QString routine = QStringLiteral("%1-%2").arg(id).arg(r);
        QList<ExerciseSpec> exercises;
        for (int e = 1; e <= 10; ++e)
            exercises.append({routine + QStringLiteral("-%1").arg(e), {"Squat", "10 reps"}});
        routines.append(RoutineSpec{routine, exercises, QStringLiteral("Tips")});
    }
    return tree::makeClass(QString::number(id), routines);
}

// Every record of a tree, unowned.
std::vector<std::weak_ptr<pt::Record>> recordsOf(const EssentialsClassPtr &record)
{
    std::vector<std::weak_ptr<pt::Record>> records{record};
    for (const auto &routine : record->routines()) {
        records.emplace_back(routine);
        records.emplace_back(routine->guide());
        for (const auto &exercise : routine->exercises()) {
            records.emplace_back(exercise);
            for (const auto &column : exercise->columns())
                records.emplace_back(column);
        }
    }
    return records;
}

qsizetype stillHeld(const std::vector<std::weak_ptr<pt::Record>> &records)
{
    return std::count_if(records.begin(), records.end(),
                         [](const auto &record) { return !record.expired(); });
}

} // namespace

class TestEssentialsRepositories : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The repositories live for the process; a fresh database must not meet old entries.
        pt::MemoryPressure::purgeAll();
        m_db.emplace();
        QVERIFY(m_db->isOpen());
        EssentialsClassService::shared(); // builds the invalidation chain
    }
    void cleanup() { m_db.reset(); }

    void classIsHandedOutWithItsTree()
    {
        QVERIFY(tree::saveTree(tree::makeClass(
            "1", {RoutineSpec{"11", {{"111", {"Squat", "10"}}, {"112", {"Row", "12"}}}, "Tips"},
                  RoutineSpec{"12", {{"121", {"Plank", "30 s"}}}, {}}})));
        pt::MemoryPressure::purgeAll(); // as right after launch: nothing cached

        const auto routine = EssentialsRoutineService::shared().routineWithIdentifier("11");
        QVERIFY(routine);
        QCOMPARE(identifiers(routine->exercises()), QStringList({"111", "112"}));
        QCOMPARE(columnValues(routine->exercises().at(1)), QStringList({"Row", "12"}));
        QVERIFY(routine->guide());
        QCOMPARE(routine->guide()->identifier(), QStringLiteral("routine_11"));

        const auto record = EssentialsClassService::shared().classWithIdentifier("1");
        QVERIFY(record);
        QCOMPARE(identifiers(record->routines()), QStringList({"11", "12"}));
        QCOMPARE(record->routines().at(1)->position(), quint64(1));
        QVERIFY(!record->routines().at(1)->guide());
        QCOMPARE(columnValues(record->routines().at(1)->exercises().at(0)),
                 QStringList({"Plank", "30 s"}));

        QVERIFY(!EssentialsClassService::shared().classWithIdentifier(QString()));
        QVERIFY(!EssentialsClassService::shared().classWithIdentifier("404"));
        QVERIFY(EssentialsExerciseService::shared().exercisesWithRoutineIdentifier({}).isEmpty());
        QCOMPARE(EssentialsGuideService::shared().saveGuide(nullptr), SaveResult::NoChanges);
    }

    void cachedOnlyReadsNeverTouchTheStore()
    {
        QVERIFY(tree::saveTree(tree::makeClass("2", {RoutineSpec{"21", {}, {}}})));
        pt::MemoryPressure::purgeAll();
        auto &classes = EssentialsClassService::shared();
        QVERIFY(!classes.classWithIdentifierCachedOnly("2", true));
        QVERIFY(classes.classWithIdentifierCachedOnly("2", false));
        QVERIFY(classes.classWithIdentifierCachedOnly("2", true));

        // A first save caches the class it inserted.
        QVERIFY(tree::saveTree(tree::makeClass("3", {})));
        const auto cached = classes.classWithIdentifierCachedOnly("3", true);
        QVERIFY(cached);
        QCOMPARE(cached, RecordStore::instanceWithPrimaryKey<EssentialsClass>("3"));
    }

    // The cached class carries its routines and their exercise lists; a change far below it
    // must reach the next read.
    void invalidationChainRefreshesTheCachedClass()
    {
        QVERIFY(tree::saveTree(
            tree::makeClass("4", {RoutineSpec{"41", {{"411", {"Squat", "10"}}}, {}}})));
        auto &classes = EssentialsClassService::shared();
        const auto before = classes.classWithIdentifier("4");
        QVERIFY(classes.classWithIdentifierCachedOnly("4", true));
        QCOMPARE(before->routines().at(0)->exercises().size(), 1);

        // One more exercise and a changed column, saved below the class only.
        auto added = RecordStore::make<EssentialsExercise>();
        added->setIdentifier("412");
        added->setRoutineIdentifier("41");
        added->setClassIdentifier("4");
        added->setPosition(1);
        QCOMPARE(EssentialsExerciseService::shared().saveExercise(added), SaveResult::Succeeded);
        QVERIFY(!classes.classWithIdentifierCachedOnly("4", true));

        const auto after = classes.classWithIdentifier("4");
        QCOMPARE(identifiers(after->routines().at(0)->exercises()), QStringList({"411", "412"}));
        QCOMPARE(identifiers(
                     EssentialsRoutineService::shared().routineWithIdentifier("41")->exercises()),
                 QStringList({"411", "412"}));
    }

    void orphansAreRemoved()
    {
        QVERIFY(tree::saveTree(tree::makeClass(
            "5", {RoutineSpec{"51", {{"511", {"a", "b", "c", "d"}}, {"512", {"x"}}}, "Guide"},
                  RoutineSpec{"52", {}, {}}, RoutineSpec{"53", {}, {}}})));
        // The server now lists routines 52, 53 and 54; routine 52 lost exercise 512 and moved
        // it elsewhere, and exercise 511 has two columns left.
        QVERIFY(tree::saveTree(
            tree::makeClass("5", {RoutineSpec{"52", {{"511", {"a2", "b2"}}}, {}},
                                  RoutineSpec{"53", {}, {}}, RoutineSpec{"54", {}, {}}})));

        QCOMPARE(identifiers(RecordStore::instancesOrderedBy<EssentialsRoutine>("position ASC")),
                 QStringList({"52", "53", "54"}));
        QVERIFY(!RecordStore::instanceWithPrimaryKey<EssentialsRoutine>("51"));
        // Only the routine goes: its guide and its other exercise stay stored.
        QVERIFY(EssentialsGuideService::shared().guideWithIdentifier("routine_51"));
        QVERIFY(RecordStore::instanceWithPrimaryKey<EssentialsExercise>("512"));

        const auto columns =
            EssentialsExerciseService::shared().exerciseColumnsWithExerciseIdentifier("511");
        QCOMPARE(identifiers(columns), QStringList({"511_0", "511_1"}));
        QCOMPARE(columns.at(0)->value(), QStringLiteral("a2"));
        QVERIFY(!RecordStore::instanceWithPrimaryKey<EssentialsExerciseColumn>("511_2"));
        QVERIFY(!RecordStore::instanceWithPrimaryKey<EssentialsExerciseColumn>("511_3"));
        QVERIFY(RecordStore::instanceWithPrimaryKey<EssentialsExerciseColumn>("512_0"));

        // Exercise orphans of one routine.
        QVERIFY(tree::saveTree(tree::makeClass(
            "6", {RoutineSpec{"61", {{"611", {}}, {"612", {}}, {"613", {}}}, {}}})));
        QVERIFY(tree::saveTree(tree::makeClass("6", {RoutineSpec{"61", {{"613", {}}}, {}}})));
        QCOMPARE(
            identifiers(EssentialsExerciseService::shared().exercisesWithRoutineIdentifier("61")),
            QStringList({"613"}));
        QVERIFY(!RecordStore::instanceWithPrimaryKey<EssentialsExercise>("611"));
        QCOMPARE(RecordStore::instanceWithPrimaryKey<EssentialsExercise>("613")->position(),
                 quint64(0));
    }

    void orphanRemovalStopsAtTheFirstFailedDeletion()
    {
        QVERIFY(tree::saveTree(
            tree::makeClass("7", {RoutineSpec{"71", {}, {}}, RoutineSpec{"72", {}, {}},
                                  RoutineSpec{"73", {}, {}}})));
        QVERIFY(EssentialsTestDatabase::execute(
            "CREATE TRIGGER keep_routines BEFORE DELETE ON EssentialsRoutine "
            "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        pt::MemoryPressure::purgeAll();

        QVERIFY(
            !EssentialsRoutineService::shared().removeOrphanedRoutinesForClassIdentifier({}, "7"));
        QCOMPARE(EssentialsTestDatabase::rowCount("EssentialsRoutine"), 3);
    }

    // A rolled-back tree leaves the database as it was; no repository may keep handing out
    // what that transaction put in its cache.
    void rollbackDropsWhatTheTransactionCached()
    {
        QVERIFY(tree::saveTree(
            tree::makeClass("8", {RoutineSpec{"81", {{"811", {"old"}}}, {}}}, "Old")));
        auto &classes = EssentialsClassService::shared();
        QCOMPARE(classes.classWithIdentifier("8")->title(), QStringLiteral("Old"));

        QVERIFY(!tree::saveTree(
            tree::makeClass("8", {RoutineSpec{"82", {{"821", {"new"}}}, {}}}, "New"),
            /*rollBack=*/true));
        // A committed tree's cache entries stay when the next transaction rolls back.
        QVERIFY(tree::saveTree(tree::makeClass("10", {RoutineSpec{"101", {}, {}}})));
        const EssentialsClassPtr committed = classes.classWithIdentifierCachedOnly("10", true);
        QVERIFY(committed);
        QVERIFY(!tree::saveTree(tree::makeClass("9", {RoutineSpec{"91", {}, {}}}), true));
        QCOMPARE(classes.classWithIdentifierCachedOnly("10", true), committed);

        QVERIFY(!classes.classWithIdentifierCachedOnly("9", true));
        QVERIFY(!classes.classWithIdentifier("9"));
        QVERIFY(!EssentialsRoutineService::shared().routineWithIdentifier("91"));
        QVERIFY(!EssentialsRoutineService::shared().routineWithIdentifier("82"));
        QVERIFY(!EssentialsExerciseService::shared().exerciseWithIdentifier("821"));

        const auto record = classes.classWithIdentifier("8");
        QCOMPARE(record->title(), QStringLiteral("Old"));
        QCOMPARE(identifiers(record->routines()), QStringList({"81"}));
        QCOMPARE(columnValues(record->routines().at(0)->exercises().at(0)), QStringList({"old"}));
    }

    void summariesAndAnchors()
    {
        auto &summaries = EssentialsClassSummaryService::shared();
        QVERIFY(!summaries.latestUpdatedAtForClassSummary());
        QVERIFY(!summaries.earliestReleaseDateForClassSummary());

        QCOMPARE(summaries.saveSummary(summary("1", day(3), day(20))), SaveResult::Succeeded);
        QCOMPARE(summaries.saveSummary(summary("2", day(1), day(25))), SaveResult::Succeeded);
        QCOMPARE(summaries.saveSummary(summary("3", day(5), day(10))), SaveResult::Succeeded);
        QCOMPARE(*summaries.latestUpdatedAtForClassSummary(), day(25));
        QCOMPARE(*summaries.earliestReleaseDateForClassSummary(), day(1));
        QCOMPARE(identifiers(summaries.summaries()), QStringList({"3", "1", "2"}));

        // A server copy applied over the stored summary: the stored instance stays, with its
        // local creation stamp, and the cache hands it out.
        const auto stored = summaries.summaryWithIdentifier("1");
        const QDateTime createdAt = stored->createdAt();
        auto copy = summary("1", day(3), day(26));
        copy->setTitle(QStringLiteral("Renamed"));
        QCOMPARE(summaries.saveSummary(copy), SaveResult::Succeeded);
        QCOMPARE(summaries.summaryWithIdentifier("1"), stored);
        QCOMPARE(stored->title(), QStringLiteral("Renamed"));
        QCOMPARE(stored->createdAt(), createdAt);
        QCOMPARE(*summaries.latestUpdatedAtForClassSummary(), day(26));

        // Deleting through a server copy removes the stored one.
        QCOMPARE(summaries.deleteSummary(summary("2", day(1), day(25))), SaveResult::Succeeded);
        QVERIFY(!summaries.summaryWithIdentifier("2"));
        QCOMPARE(*summaries.earliestReleaseDateForClassSummary(), day(3));
    }

    // A page is saved with one lookup of its stored rows: stored summaries are updated in place,
    // an identifier the page lists twice ends as its later entry, and a save that fails ends
    // the page there.
    void pagesSaveOverWhatIsStored()
    {
        auto &summaries = EssentialsClassSummaryService::shared();
        QCOMPARE(summaries.saveSummary(summary("1", day(3), day(20))), SaveResult::Succeeded);
        const auto stored = summaries.summaryWithIdentifier("1");

        auto renamed = summary("1", day(3), day(21));
        renamed->setTitle(QStringLiteral("Renamed"));
        auto first = summary("2", day(4), day(22));
        auto again = summary("2", day(4), day(23));
        again->setTitle(QStringLiteral("Again"));
        QVERIFY(summaries.saveSummaries({renamed, first, again, summary("3", day(5), day(24))}));
        QCOMPARE(EssentialsTestDatabase::rowCount("EssentialsClassSummary"), 3);
        QCOMPARE(summaries.summaryWithIdentifier("1"), stored);
        QCOMPARE(stored->title(), QStringLiteral("Renamed"));
        QCOMPARE(summaries.summaryWithIdentifier("2"), first); // the row's one live instance
        QCOMPARE(first->title(), QStringLiteral("Again"));
        QCOMPARE(first->serverUpdatedAt(), day(23));
        QCOMPARE(*summaries.latestUpdatedAtForClassSummary(), day(24));

        // No identifier: refused, and what follows it is not saved.
        QVERIFY(!summaries.saveSummaries(
            {summary("4", day(6), day(25)), summary("", day(6), day(25)),
             summary("5", day(6), day(25))}));
        QVERIFY(summaries.summaryWithIdentifier("4"));
        QVERIFY(!summaries.summaryWithIdentifier("5"));
    }

    // The listings read from the table show what the stored records hold, in their order:
    // artwork with characters a URL encodes, none at all, and a title changed by a later save.
    void listingsFollowTheStoredSummaries()
    {
        auto &summaries = EssentialsClassSummaryService::shared();
        auto listed = [&summaries] {
            QStringList rows;
            for (const EssentialsClassSummaryListing &listing : summaries.listings())
                rows.append(listing.identifier + '|' + listing.artworkURL.toString() + '|' +
                            listing.title);
            return rows;
        };
        auto recorded = [&summaries] {
            QStringList rows;
            for (const EssentialsClassSummaryPtr &stored : summaries.summaries())
                rows.append(stored->identifier() + '|' + stored->artworkURL().toString() + '|' +
                            stored->title());
            return rows;
        };
        QVERIFY(summaries.listings().isEmpty());

        auto encoded = summary("1", day(3), day(20));
        encoded->setArtworkURL(QUrl(QStringLiteral("http://127.0.0.1:1/art work/ü.png?size=2 x")));
        QCOMPARE(summaries.saveSummary(encoded), SaveResult::Succeeded);
        QCOMPARE(summaries.saveSummary(summary("2", day(5), day(20))), SaveResult::Succeeded);
        auto plain = summary("3", day(4), day(20));
        plain->setArtworkURL(QUrl(QStringLiteral("http://127.0.0.1:1/c3.png")));
        QCOMPARE(summaries.saveSummary(plain), SaveResult::Succeeded);
        QCOMPARE(listed(), recorded());
        QCOMPARE(summaries.listings().value(0).artworkURL, QUrl()); // class 2 has none
        QCOMPARE(summaries.listings().value(2).artworkURL, encoded->artworkURL());

        auto renamed = summary("3", day(4), day(21));
        renamed->setTitle(QStringLiteral("Renamed"));
        renamed->setArtworkURL(plain->artworkURL());
        QCOMPARE(summaries.saveSummary(renamed), SaveResult::Succeeded);
        QCOMPARE(listed(), recorded());
        QCOMPARE(summaries.listings().value(1).title, QStringLiteral("Renamed"));

        // A catalogue read in several slices, groups of one release date cut by their edges:
        // every summary once, in the same order.
        QVERIFY(summaries.saveSummaries([] {
            QList<EssentialsClassSummaryPtr> many;
            for (int i = 0; i < 600; ++i)
                many.append(summary(QString::number(100 + i), day(1).addSecs(i / 7), day(20)));
            return many;
        }()));
        QCOMPARE(summaries.listings().size(), 603);
        QCOMPARE(listed(), recorded());
    }

    void incompleteClassesAreListed()
    {
        for (const auto &[id, complete] : {std::pair{"1", true}, {"2", false}, {"3", false}}) {
            auto record = tree::makeClass(id, {});
            record->setComplete(complete);
            QVERIFY(tree::saveTree(record));
        }
        auto listed = EssentialsClassService::shared().identifiersForIncompleteClasses();
        listed.sort();
        QCOMPARE(listed, QStringList({"2", "3"}));
    }

    void memoryWarningEmptiesTheClassCache()
    {
        QVERIFY(tree::saveTree(tree::makeClass("10", {RoutineSpec{"101", {{"1011", {"a"}}}, {}}})));
        auto &classes = EssentialsClassService::shared();
        classes.classWithIdentifier("10");
        QVERIFY(classes.classWithIdentifierCachedOnly("10", true));
        pt::MemoryWarning::post();
        QVERIFY(!classes.classWithIdentifierCachedOnly("10", true));
        QVERIFY(classes.classWithIdentifier("10"));
    }

    // A long sync stores tree after tree through the repositories. Once stored, a tree stays in
    // memory only while the caches keep it: the trees stored first are let go as later ones
    // come, the latest stay cached, and the memory warning with its pressure lets every one go.
    void storedTreesStayOnlyWhileCached()
    {
        constexpr int kTrees = 160; // more than twice what the routine cache holds of these
        std::vector<std::weak_ptr<pt::Record>> early;
        std::vector<std::weak_ptr<pt::Record>> latest;
        for (int id = 1; id <= kTrees; ++id) {
            const auto record = largeTree(id);
            QVERIFY(tree::saveTree(record));
            auto &kept = id <= kTrees / 2 ? early : latest;
            const auto records = recordsOf(record);
            kept.insert(kept.end(), records.begin(), records.end());
        }
        pt::test::spin(); // the change notices hold their records until delivered
        QCOMPARE(stillHeld(early), 0);
        auto &classes = EssentialsClassService::shared();
        QVERIFY(classes.classWithIdentifierCachedOnly(QString::number(kTrees), true));
        {
            const auto routine =
                EssentialsRoutineService::shared().routineWithIdentifier(QStringLiteral("160-4"));
            QCOMPARE(routine->exercises().size(), 10);
        }

        pt::MemoryWarning::post();
        pt::MemoryPressure::purgeAll();
        QCOMPARE(stillHeld(latest), 0);
        QVERIFY(!classes.classWithIdentifierCachedOnly(QString::number(kTrees), true));
        QCOMPARE(classes.classWithIdentifier(QString::number(kTrees))->routines().size(), 4);
    }

    // Every summary of a catalogue passes through the summary repository's cache during a sync;
    // the summaries saved first are let go as the later ones come.
    void savedSummariesStayOnlyWhileCached()
    {
        auto &summaries = EssentialsClassSummaryService::shared();
        constexpr int kSummaries = 3000;
        std::vector<std::weak_ptr<pt::Record>> early;
        RecordStore::inDatabase([&](pt::Database &db) {
            QVERIFY(db.beginTransaction());
            for (int id = 1; id <= kSummaries; ++id) {
                const auto saved = summary(QString::number(id), day(1), day(2));
                QCOMPARE(summaries.saveSummary(saved), SaveResult::Succeeded);
                if (id <= kSummaries / 2)
                    early.emplace_back(saved);
            }
            QVERIFY(db.commit());
        });
        pt::test::spin();
        QCOMPARE(stillHeld(early), 0);
        QCOMPARE(summaries.summaryWithIdentifier("1")->identifier(), QStringLiteral("1"));
        QCOMPARE(summaries.listings().size(), kSummaries);
    }

private:
    std::optional<EssentialsTestDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestEssentialsRepositories)
#include "tst_essentialsrepositories.moc"
