/*
 * Checks how saved and removed records are announced through the default NotificationCenter. init
 * opens a new RecordStore in a fresh temporary home with buildTestSchema. cleanup asserts that no
 * batch was left open and then closes the store; both init and cleanup first run the event loop,
 * so notices from earlier work are delivered before the next step. Listener observes the four
 * record notices and logs each one as a Heard entry with its name, class name, instance keys and
 * whether it arrived on the main thread; summary flattens these entries into lines for comparison.
 * The tests save from worker threads, inside database blocks, inside batches and transactions, and
 * through rollbacks.
 */
#include "Platform/Core/Dispatch.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Support/TestSupport.h"
#include "TestRecords.h"

#include <QTest>
#include <QThread>
#include <optional>
#include <thread>

using namespace pt;

namespace {

// One delivered notice. object is the class name as text, and identifiers holds the primary keys
// of its instances in the order the notice lists them.
struct Heard
{
    QString name;
    QString object;
    QStringList identifiers;
    bool onMainThread;
};

// Records every record notice in the order it arrives.
class Listener
{
public:
    // Registers one observer for each notice name. The callbacks capture this, and the returned
    // tokens are kept in m_tokens for as long as the Listener lives.
    Listener()
    {
        for (const QString &name : {RecordInsertNotification, RecordUpdateNotification,
                                    RecordDeleteNotification, RecordAnyChangeNotification}) {
            m_tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification &notification) {
                    QStringList identifiers;
                    // The primary key is used so that the lines match the identifiers given to
                    // makeRecord.
                    for (const RecordPtr &record : RecordNotices::instances(notification))
                        identifiers.append(record->primaryKeyValue().toString());
                    heard.append(Heard{notification.name, notification.object.toString(),
                                       identifiers, Dispatch::isMainThread()});
                }));
        }
    }

    // Produces one line per notice in the form name, class and comma-joined keys, for example
    // "RecordInsertNotification Gadget a,b".
    QStringList summary() const
    {
        QStringList lines;
        for (const Heard &h : heard)
            lines.append(h.name + QLatin1Char(' ') + h.object + QLatin1Char(' ') +
                         h.identifiers.join(QLatin1Char(',')));
        return lines;
    }

    QList<Heard> heard;

private:
    std::vector<NotificationObserver> m_tokens;
};

} // namespace

class TestRecordNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new temporary home for each test gives each test its own database file.
    void init()
    {
        m_home.emplace();
        QVERIFY(RecordStore::open(m_home->documents() + QStringLiteral("/notices.sqlite3"),
                                  buildTestSchema));
        test::spin(0); // notices of an earlier test are delivered before this one listens
    }
    void cleanup()
    {
        test::spin(0);
        // A batch left open here would hold back the next test's notices.
        QVERIFY(!RecordNotices::isBatching());
        RecordStore::close();
        m_home.reset();
    }

    void eachChangeIsPostedOnTheMainThreadWithItsClass()
    {
        Listener listener;
        auto record = makeRecord<Gadget>(QStringLiteral("1"));
        // Saved from a worker: the notice must still reach observers on the main thread.
        std::thread([&] {
            // Insert, update and remove from one worker thread. Each change gives a notice of its
            // kind followed by RecordAnyChangeNotification, six notices in all.
            QCOMPARE(record->save(), SaveResult::Succeeded);
            record->setTitle(QStringLiteral("changed"));
            QCOMPARE(record->save(), SaveResult::Succeeded);
            QCOMPARE(record->remove(), SaveResult::Succeeded);
        }).join();

        // QTRY_COMPARE runs the event loop until the queued notices arrive.
        QTRY_COMPARE(listener.heard.size(), 6);
        QCOMPARE(listener.summary(), QStringList({
                                         "RecordInsertNotification Gadget 1",
                                         "RecordAnyChangeNotification Gadget 1",
                                         "RecordUpdateNotification Gadget 1",
                                         "RecordAnyChangeNotification Gadget 1",
                                         "RecordDeleteNotification Gadget 1",
                                         "RecordAnyChangeNotification Gadget 1",
                                     }));
        for (const Heard &h : listener.heard)
            QVERIFY(h.onMainThread);
        // A notice built by hand with RecordInstanceSetKey, to check that instancesOf<Gadget>
        // yields the very same shared instance.
        const auto instances = RecordNotices::instancesOf<Gadget>(
            Notification{RecordInsertNotification,
                         QStringLiteral("Gadget"),
                         {{RecordInstanceSetKey, QVariant::fromValue(RecordList{record})}}});
        QCOMPARE(instances.first(), record);
    }

    void aSaveInsideADatabaseBlockOnTheMainThreadDoesNotWaitForIt()
    {
        Listener listener;
        // The main thread waits for the database queue here; a notice handed over
        // synchronously would deadlock.
        RecordStore::inDatabase([](Database &) {
            QCOMPARE(makeRecord<Note>(QStringLiteral("n"))->save(), SaveResult::Succeeded);
        });
        // Right after the block nothing has been delivered, because the notices wait for the main
        // thread's event loop; they then arrive as an insert and an any-change.
        QVERIFY(listener.heard.isEmpty());
        QTRY_COMPARE(listener.heard.size(), 2);
    }

    void aBatchPostsOneNoticePerClassAndKindWhenItEnds()
    {
        Listener listener;
        auto kept = makeRecord<Gadget>(QStringLiteral("kept"));
        auto gone = makeRecord<Gadget>(QStringLiteral("gone"));
        QCOMPARE(kept->save(), SaveResult::Succeeded);
        QCOMPARE(gone->save(), SaveResult::Succeeded);
        // The four notices from these setup saves are awaited and then cleared, so only the
        // batch's output is compared.
        QTRY_COMPARE(listener.heard.size(), 4);
        listener.heard.clear();

        // The outer batch is opened on the main thread, and the worker's guard nests inside it;
        // ending the inner guard releases nothing while the outer batch is open.
        RecordNotices::beginBatch();
        std::thread([&] {
            RecordNotificationBatch nested; // from another thread, inside the outer batch
            QCOMPARE(makeRecord<Note>(QStringLiteral("n1"))->save(), SaveResult::Succeeded);
            QCOMPARE(makeRecord<Gadget>(QStringLiteral("a"))->save(), SaveResult::Succeeded);
            QCOMPARE(makeRecord<Gadget>(QStringLiteral("b"))->save(), SaveResult::Succeeded);
            kept->setTitle(QStringLiteral("new"));
            QCOMPARE(kept->save(), SaveResult::Succeeded);
            QCOMPARE(gone->remove(), SaveResult::Succeeded);
        }).join();
        // Gives the event loop time to deliver anything that escaped the batch.
        test::spin(20);
        QVERIFY(listener.heard.isEmpty()); // held while the batch is open
        RecordNotices::endBatch();

        // Six notices. Note comes first because it changed first. Each class gets one notice per
        // kind listing its records, then one any-change notice listing all of them in the order
        // they changed.
        QTRY_COMPARE(listener.heard.size(), 6);
        QCOMPARE(listener.summary(), QStringList({
                                         "RecordInsertNotification Note n1",
                                         "RecordAnyChangeNotification Note n1",
                                         "RecordInsertNotification Gadget a,b",
                                         "RecordUpdateNotification Gadget kept",
                                         "RecordDeleteNotification Gadget gone",
                                         "RecordAnyChangeNotification Gadget a,b,kept,gone",
                                     }));
    }

    // A transaction's held notices are handed over at commit in the order of its changes,
    // whether a batch gathers them per class or each goes out alone. A batch that already
    // holds changes of a class keeps that class first and adds the transaction's to them.
    void aCommittedTransactionAnnouncesItsChangesInOrder_data()
    {
        QTest::addColumn<bool>("batched");
        QTest::addColumn<bool>("savedBefore");
        QTest::addColumn<QStringList>("expected");
        // g0 is saved in the batch before the transaction, so Gadget's lists start with g0 and
        // Gadget stays ahead of Note.
        QTest::newRow("inside a batch holding an earlier change")
            << true << true
            << QStringList{
                   "RecordInsertNotification Gadget g0,g1,g2", "RecordUpdateNotification Gadget g1",
                   "RecordAnyChangeNotification Gadget g0,g1,g2",
                   "RecordInsertNotification Note n1,n2", "RecordAnyChangeNotification Note n1,n2"};
        QTest::newRow("inside a batch") << true << false
                                        << QStringList{"RecordInsertNotification Gadget g1,g2",
                                                       "RecordUpdateNotification Gadget g1",
                                                       "RecordAnyChangeNotification Gadget g1,g2",
                                                       "RecordInsertNotification Note n1,n2",
                                                       "RecordAnyChangeNotification Note n1,n2"};
        // Without a batch, each of the five changes goes out alone as two notices, in the order
        // the changes were made, so g1's update comes after g2's insert.
        QTest::newRow("without a batch")
            << false << false
            << QStringList{
                   "RecordInsertNotification Gadget g1", "RecordAnyChangeNotification Gadget g1",
                   "RecordInsertNotification Note n1",   "RecordAnyChangeNotification Note n1",
                   "RecordInsertNotification Gadget g2", "RecordAnyChangeNotification Gadget g2",
                   "RecordUpdateNotification Gadget g1", "RecordAnyChangeNotification Gadget g1",
                   "RecordInsertNotification Note n2",   "RecordAnyChangeNotification Note n2"};
    }
    void aCommittedTransactionAnnouncesItsChangesInOrder()
    {
        QFETCH(bool, batched);
        QFETCH(bool, savedBefore);
        QFETCH(QStringList, expected);
        Listener listener;
        auto g1 = makeRecord<Gadget>(QStringLiteral("g1"));
        {
            // An optional, so the same body runs with or without a batch guard; the guard ends
            // when this scope closes.
            std::optional<RecordNotificationBatch> batch;
            if (batched)
                batch.emplace();
            if (savedBefore)
                QCOMPARE(makeRecord<Gadget>(QStringLiteral("g0"))->save(), SaveResult::Succeeded);
            RecordStore::inDatabase([&](Database &db) {
                // All five changes run in one transaction, and nothing is announced before the
                // commit.
                QVERIFY(db.beginTransaction());
                QCOMPARE(g1->save(), SaveResult::Succeeded);
                QCOMPARE(makeRecord<Note>(QStringLiteral("n1"))->save(), SaveResult::Succeeded);
                QCOMPARE(makeRecord<Gadget>(QStringLiteral("g2"))->save(), SaveResult::Succeeded);
                g1->setTitle(QStringLiteral("changed"));
                QCOMPARE(g1->save(), SaveResult::Succeeded);
                QCOMPARE(makeRecord<Note>(QStringLiteral("n2"))->save(), SaveResult::Succeeded);
                QVERIFY(db.commit());
            });
        }
        QTRY_COMPARE(listener.heard.size(), expected.size());
        QCOMPARE(listener.summary(), expected);
    }

    void rollbackRestoresMemoryAndDropsItsNotices()
    {
        // Both records are saved and their notices flushed before the Listener exists, so it hears
        // only what follows.
        auto updated = makeRecord<Gadget>(QStringLiteral("updated"));
        auto deleted = makeRecord<Gadget>(QStringLiteral("deleted"));
        QCOMPARE(updated->save(), SaveResult::Succeeded);
        QCOMPARE(deleted->save(), SaveResult::Succeeded);
        test::spin(0);
        Listener listener;
        auto inserted = makeRecord<Gadget>(QStringLiteral("inserted"));

        // The guard stays open until the function returns, so the rolled-back changes would be
        // held by it if they were kept at all.
        RecordNotificationBatch batch;
        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            updated->setTitle(QStringLiteral("first change"));
            QCOMPARE(updated->save(), SaveResult::Succeeded);
            updated->setTitle(QStringLiteral("second change"));
            updated->setCount(5);
            QCOMPARE(updated->save(), SaveResult::Succeeded);
            QCOMPARE(inserted->save(), SaveResult::Succeeded);
            QCOMPARE(deleted->remove(), SaveResult::Succeeded);
            QVERIFY(db.rollback());
        });

        // The two saves inside the transaction are undone in memory too: title returns to the
        // makeRecord value and count to 0, so a further save finds nothing to write.
        QCOMPARE(updated->title(), QStringLiteral("title updated"));
        QCOMPARE(updated->count(), 0);
        QCOMPARE(updated->save(), SaveResult::NoChanges);
        // The rolled-back insert leaves no row and no live instance under its key; the rolled-back
        // delete puts the same object back under "deleted".
        QVERIFY(!inserted->existsInDatabase());
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("inserted")));
        QVERIFY(deleted->existsInDatabase());
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("deleted")), deleted);

        // What comes after the rollback is announced as usual.
        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            // Saving inserted again in a committed transaction is announced as usual.
            QCOMPARE(inserted->save(), SaveResult::Succeeded);
            QVERIFY(db.commit());
        });
        // Ends the guard's batch early so that the committed insert is delivered and checked here,
        // and none of the rolled-back changes may appear beside it.
        RecordNotices::endBatch();
        QTRY_COMPARE(listener.heard.size(), 2);
        QCOMPARE(listener.summary(), QStringList({"RecordInsertNotification Gadget inserted",
                                                  "RecordAnyChangeNotification Gadget inserted"}));
        RecordNotices::beginBatch(); // balances the guard's end
    }

    void removeWhereAnnouncesEachRowAndRollsBackWithTheTransaction_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("rolled back") << false;
    }
    void removeWhereAnnouncesEachRowAndRollsBackWithTheTransaction()
    {
        QFETCH(bool, commit);
        auto held = makeRecord<Gadget>(QStringLiteral("held"));
        QCOMPARE(held->save(), SaveResult::Succeeded);
        QCOMPARE(makeRecord<Gadget>(QStringLiteral("unheld"))->save(), SaveResult::Succeeded);
        QCOMPARE(makeRecord<Gadget>(QStringLiteral("kept"))->save(), SaveResult::Succeeded);
        test::spin(0);
        Listener listener;

        {
            RecordNotificationBatch batch;
            RecordStore::inDatabase([&](Database &db) {
                QVERIFY(db.beginTransaction());
                // Binding "kept" to the placeholder removes held and unheld in one statement. held
                // is still referenced by this test; unheld is not.
                QCOMPARE(RecordStore::removeWhere<Gadget>(QStringLiteral("identifier != ?"),
                                                          {QStringLiteral("kept")}),
                         SaveResult::Succeeded);
                // The held instance already reports its removal while the transaction is still
                // open.
                QVERIFY(!held->existsInDatabase());
                QVERIFY(commit ? db.commit() : db.rollback());
            });
        }

        // After a commit, held is gone from the database and from the key lookup. After a rollback
        // it is back in both, and all three rows are counted.
        QCOMPARE(held->existsInDatabase(), !commit);
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("held")),
                 commit ? nullptr : held);
        QCOMPARE(RecordStore::allInstances<Gadget>().size(), commit ? 1 : 3);
        if (commit) {
            QTRY_COMPARE(listener.heard.size(), 2);
            QCOMPARE(listener.heard.at(0).name, RecordDeleteNotification);
            QStringList identifiers = listener.heard.at(0).identifiers;
            // Sorted because the test does not fix the order in which the removed rows are listed.
            identifiers.sort();
            QCOMPARE(identifiers, QStringList({"held", "unheld"}));
        } else {
            // On rollback the batch ends with nothing to announce; the wait gives any stray notice
            // time to arrive.
            test::spin(50);
            QVERIFY(listener.heard.isEmpty());
        }
    }

    // Changing the primary key and rolling back restores both the field and the live-instance
    // mapping: "old" finds the record again, and "new" finds nothing.
    void aRolledBackKeyChangeReturnsTheInstanceToItsKey()
    {
        auto record = makeRecord<Gadget>(QStringLiteral("old"));
        QCOMPARE(record->save(), SaveResult::Succeeded);
        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            record->setIdentifier(QStringLiteral("new"));
            QCOMPARE(record->save(), SaveResult::Succeeded);
            QVERIFY(db.rollback());
        });
        QCOMPARE(record->identifier(), QStringLiteral("old"));
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("old")), record);
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("new")));
    }

    // A second beginTransaction while one is open fails. A whenRolledBack block belongs to the
    // open transaction, so the one registered before the commit never runs and only the second one
    // counts.
    void rollbackBlocksRunOnlyOnRollback()
    {
        int rolledBack = 0;
        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            QVERIFY(!db.beginTransaction()); // no nesting
            db.whenRolledBack([&] { ++rolledBack; });
            QVERIFY(db.commit());
            QVERIFY(db.beginTransaction());
            db.whenRolledBack([&] { ++rolledBack; });
            QVERIFY(db.rollback());
        });
        QCOMPARE(rolledBack, 1);
    }

private:
    // Created in init and reset in cleanup after the store is closed, so each test gets its own
    // home.
    std::optional<test::TempHome> m_home;
};

QTEST_MAIN(TestRecordNotices)
#include "tst_recordnotices.moc"
