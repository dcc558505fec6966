// Memory follows the database: after a save that failed, was refused or was rolled back, a held
// record reads what its row holds, memory-only children included.
#include "Platform/Storage/RecordStore.h"
#include "Support/TestSupport.h"
#include "TestRecords.h"

#include <QTest>
#include <optional>
#include <thread>

using namespace pt;

namespace {

// Reads one column of one row straight from the store's connection, past any record, so a test can
// compare memory with the row itself. The table and column are spliced into the SQL inside double
// quotes, and the identifier is bound. The result stays a null QString when the block does not
// run, the bind fails or no row matches.
QString storedText(const QString &table, const QString &column, const QString &identifier)
{
    QString text;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(
            QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE identifier = ?").arg(column, table));
        if (statement.bind({identifier}) && statement.step() == SqlStatement::Step::Row)
            text = statement.value(0).toString();
    });
    return text;
}

bool execute(const QString &sql)
{
    bool ok = false;
    RecordStore::inDatabase([&](Database &db) { ok = db.execute(sql); });
    return ok;
}

// Returns the note only when its save succeeded and nullptr otherwise, so a caller can QVERIFY the
// pointer and also use it as a stored child.
std::shared_ptr<Note> storedNote(const QString &identifier, const QString &body)
{
    auto note = makeRecord<Note>(identifier);
    note->setBody(body);
    return note->save() == SaveResult::Succeeded ? note : nullptr;
}

} // namespace

// Checks that a held record reads what its row holds whenever a write inside a transaction does
// not stick. Each case ends by comparing the record with the row read directly through storedText.
class TestRecordRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test gets its own temporary home and a new database file built by buildTestSchema, so
    // rows and triggers never carry over between tests.
    void init()
    {
        m_home.emplace();
        QVERIFY(RecordStore::open(m_home->documents() + QStringLiteral("/restore.sqlite3"),
                                  buildTestSchema));
    }
    // Undoes init in reverse order: the store is closed while the temporary home still exists, and
    // then the home is dropped.
    void cleanup()
    {
        RecordStore::close();
        m_home.reset();
    }

    // Three ways the held record's save can go wrong while a transaction is open. An emptied NOT
    // NULL title fails in the database, a false allowUpdate makes the record's update hook refuse,
    // and a trigger raises ABORT for the 'held' row only.
    void aSaveThatFailsInsideATransactionLeavesTheStoredValues_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<SaveResult>("result");
        QTest::newRow("NOT NULL column emptied") << "notNull" << SaveResult::Failed;
        QTest::newRow("refused by the update hook") << "hook" << SaveResult::Refused;
        QTest::newRow("aborted by the database") << "trigger" << SaveResult::Failed;
    }
    void aSaveThatFailsInsideATransactionLeavesTheStoredValues()
    {
        QFETCH(QString, failure);
        QFETCH(SaveResult, result);
        // held is stored before the transaction, so its row holds the values the record must
        // return to. other is stored only inside the block, so the rollback must take its row
        // away.
        auto held = makeRecord<Gadget>(QStringLiteral("held"));
        QCOMPARE(held->save(), SaveResult::Succeeded);
        auto other = makeRecord<Gadget>(QStringLiteral("other"));
        // The trigger fires only when OLD.identifier is 'held', so saving other inside the block
        // is not affected by it.
        if (failure == QLatin1String("trigger"))
            QVERIFY(execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Gadget WHEN "
                                           "OLD.identifier = 'held' BEGIN SELECT "
                                           "RAISE(ABORT, 'refused'); END")));

        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            QCOMPARE(other->save(), SaveResult::Succeeded);
            // Only the notNull row blanks the title. The other rows give a valid title, so their
            // failure can only come from the hook or the trigger.
            held->setTitle(failure == QLatin1String("notNull") ? QString()
                                                               : QStringLiteral("unsaved"));
            held->setCount(7);
            // Only the hook row refuses, so the notNull and trigger rows reach the database.
            held->allowUpdate = failure != QLatin1String("hook");
            QCOMPARE(held->save(), result);
            // At once, before the caller decides: the record reads its row again.
            QCOMPARE(held->title(), QStringLiteral("title held"));
            // The setCount(7) is dropped along with the title, and count reads the stored 0 again.
            QCOMPARE(held->count(), 0);
            // The rollback also removes other's row. held had nothing to undo, because its save
            // did not go through.
            QVERIFY(db.rollback());
        });

        // Compared with the row itself rather than with a literal, so this holds whatever title
        // held was stored with.
        QCOMPARE(held->title(), storedText(QStringLiteral("Gadget"), QStringLiteral("title"),
                                           QStringLiteral("held")));
        QCOMPARE(held->count(), 0);
        QVERIFY(held->existsInDatabase());
        // Hooks are allowed again, so NoChanges below shows that memory and row agree, not that
        // the hook refused.
        held->allowUpdate = true;
        QCOMPARE(held->save(), SaveResult::NoChanges);
        // The failed save did not take held out of the identity map: the lookup still gives the
        // same instance.
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("held")), held);
        // other's insert went with the rollback, so it reads as not stored even though its own
        // save succeeded.
        QVERIFY(!other->existsInDatabase());
    }

    // Every row replaces the replies and the body inside a transaction. Only the committed row
    // keeps them, and every rolled-back row, even one that wrote nothing, must bring back the
    // replies attached before the block.
    void rollbackRestoresMemoryOnlyChildren_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("keepsNewReplies");
        QTest::newRow("saved, then rolled back") << "saved" << false;
        QTest::newRow("changed without a save, rolled back") << "unsaved" << false;
        QTest::newRow("save failed, rolled back") << "failed" << false;
        QTest::newRow("deleted, rolled back") << "deleted" << false;
        QTest::newRow("committed") << "committed" << true;
    }
    void rollbackRestoresMemoryOnlyChildren()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, keepsNewReplies);
        // The held note's row stores "stored body", which every rolled-back row expects to read
        // again.
        const auto held = storedNote(QStringLiteral("n"), QStringLiteral("stored body"));
        QVERIFY(held);
        // before holds one stored reply, r1, which is what a rollback must restore.
        const QList<std::shared_ptr<Note>> before{storedNote(QStringLiteral("r1"), {})};
        held->setReplies(before); // attached outside any transaction, as a repository does
        // fromServer holds r2, which is never saved. Replies are memory-only children, so no row
        // records which list is attached.
        const QList<std::shared_ptr<Note>> fromServer{makeRecord<Note>(QStringLiteral("r2"))};
        // This trigger covers every update on Note, so held's save inside the block fails.
        if (scenario == QLatin1String("failed"))
            QVERIFY(execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Note "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            // Attaching inside the block is what the rollback must undo. In the unsaved row this
            // change and the body change are the only things that happen.
            held->setReplies(fromServer);
            held->setBody(QStringLiteral("server body"));
            if (scenario == QLatin1String("saved") || scenario == QLatin1String("committed"))
                QCOMPARE(held->save(), SaveResult::Succeeded);
            else if (scenario == QLatin1String("failed"))
                QCOMPARE(held->save(), SaveResult::Failed);
            else if (scenario == QLatin1String("deleted"))
                QCOMPARE(held->remove(), SaveResult::Succeeded);
            // A commit keeps both the replies and the body. Every other row ends with a rollback,
            // whether or not a write happened.
            if (scenario == QLatin1String("committed"))
                QVERIFY(db.commit());
            else
                QVERIFY(db.rollback());
        });

        // Compared as lists of shared pointers: the restored list holds the same r1 instance, not
        // a copy of it.
        QCOMPARE(held->replies(), keepsNewReplies ? fromServer : before);
        const QString stored =
            storedText(QStringLiteral("Note"), QStringLiteral("body"), QStringLiteral("n"));
        QCOMPARE(stored,
                 keepsNewReplies ? QStringLiteral("server body") : QStringLiteral("stored body"));
        // The held body follows the row in every row of the data, committed included.
        QCOMPARE(held->body(), stored);
        QVERIFY(held->existsInDatabase());
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Note>(QStringLiteral("n")), held);
    }

    // Only the transaction's own block changes what a rollback undoes: children another
    // thread attaches meanwhile are that thread's reading of the store, and stay.
    void childrenAttachedByAnotherThreadStay()
    {
        const auto held = storedNote(QStringLiteral("n"), QStringLiteral("body"));
        const QList<std::shared_ptr<Note>> attached{makeRecord<Note>(QStringLiteral("r"))};
        // Storing "other" gives the transaction a write of its own, so the rollback has real work
        // to undo.
        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            QVERIFY(storedNote(QStringLiteral("other"), {}));
            // The other thread attaches the children and is joined before the rollback. The
            // rollback still must not undo that attachment, because it was not made by this block.
            std::thread([&] { held->setReplies(attached); }).join();
            QVERIFY(db.rollback());
        });
        QCOMPARE(held->replies(), attached);
        // The rollback did undo this block's own insert.
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Note>(QStringLiteral("other")));
    }

    // The disk fills inside a transaction: SQLite rolls the whole transaction back and returns
    // to autocommit. Memory goes back at once, and nothing later in the block may commit on
    // its own, whichever way it writes.
    void aTransactionSqliteEndsRefusesTheRestOfTheBlock_data()
    {
        // Each row fails one write path with a full disk and then ends the block differently: with
        // a commit, with a rollback, or with neither.
        QTest::addColumn<QString>("failingWrite");
        QTest::addColumn<QString>("ending");
        QTest::newRow("a save fails, the block commits") << "save"
                                                         << "commit";
        QTest::newRow("a statement fails, the block rolls back") << "execute"
                                                                 << "rollback";
        QTest::newRow("a save fails, the block just ends") << "save"
                                                           << "nothing";
    }
    void aTransactionSqliteEndsRefusesTheRestOfTheBlock()
    {
        QFETCH(QString, failingWrite);
        QFETCH(QString, ending);
        // held and its stored child are set up outside any transaction. These are the values
        // memory must return to when the transaction is lost.
        const auto held = storedNote(QStringLiteral("held"), QStringLiteral("stored body"));
        const QList<std::shared_ptr<Note>> children{storedNote(QStringLiteral("child"), {})};
        held->setReplies(children);
        // Every page the file has is in use: the next page it needs is refused as a full disk.
        int pages = 0;
        RecordStore::inDatabase([&](Database &db) {
            SqlStatement statement = db.prepare(QStringLiteral("PRAGMA page_count"));
            QCOMPARE(statement.step(), SqlStatement::Step::Row);
            pages = statement.value(0).toInt();
        });
        // Caps the file at the page count it has now, so any write that needs a new page fails as
        // a full disk.
        QVERIFY(execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));

        // The rollback callback is registered inside the block. cacheDropped shows that it also
        // runs when SQLite ends the transaction itself.
        bool cacheDropped = false;
        const auto newcomer = makeRecord<Note>(QStringLiteral("newcomer"));
        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            db.whenRolledBack([&] { cacheDropped = true; });
            // These three writes fit in pages the file already has and succeed. The lost
            // transaction must undo all three: the body update, the cleared replies and newcomer's
            // insert.
            held->setBody(QStringLiteral("server body"));
            QCOMPARE(held->save(), SaveResult::Succeeded);
            held->setReplies({});
            QCOMPARE(newcomer->save(), SaveResult::Succeeded);

            // A body of 40000 characters cannot fit in the pages that are left, so its write is
            // refused.
            const QString big(40000, QLatin1Char('x'));
            if (failingWrite == QLatin1String("save")) {
                auto large = makeRecord<Note>(QStringLiteral("large"));
                large->setBody(big);
                QCOMPARE(large->save(), SaveResult::Failed);
            } else {
                QVERIFY(!db.execute(
                    QStringLiteral("INSERT INTO Note (identifier, body) VALUES ('large', ?)"),
                    {big}));
            }
            // The low byte of an extended SQLite result code is the primary code.
            QCOMPARE(db.lastError().code & 0xff, 13); // SQLITE_FULL
            // The transaction is reported lost, yet the block still counts as inside it. This is
            // what keeps later writes in the block from committing one by one.
            QVERIFY(db.transactionLost());
            QVERIFY(db.inTransaction());
            // At once: memory reads what the database holds.
            QCOMPARE(held->body(), QStringLiteral("stored body"));
            QCOMPARE(held->replies(), children);
            QVERIFY(!newcomer->existsInDatabase());
            QVERIFY(cacheDropped);

            // Small writes would fit now; each is refused all the same.
            held->setBody(QStringLiteral("again"));
            // Each following write goes another way (a record save, an insert of a new record,
            // RecordStore::remove, db.execute and a prepared statement's run), and each is
            // refused.
            QCOMPARE(held->save(), SaveResult::Failed);
            // The refused save leaves held reading its row again, not "again".
            QCOMPARE(held->body(), QStringLiteral("stored body"));
            QCOMPARE(makeRecord<Note>(QStringLiteral("small"))->save(), SaveResult::Failed);
            QCOMPARE(RecordStore::remove(children.first()), SaveResult::Failed);
            QVERIFY(!db.execute(QStringLiteral("UPDATE Note SET body = 'raw' WHERE identifier = "
                                               "'held'")));
            SqlStatement raw = db.prepare(
                QStringLiteral("INSERT INTO Note (identifier, body) VALUES ('raw', 'raw')"));
            QVERIFY(!raw.run());
            held->setReplies({}); // memory-only, after the loss: undone when the block ends

            // The commit fails because the transaction is gone. The rollback row reports success,
            // and the nothing row ends the block without either call.
            if (ending == QLatin1String("commit"))
                QVERIFY(!db.commit());
            else if (ending == QLatin1String("rollback"))
                QVERIFY(db.rollback());
        });

        // The row keeps its body whatever the ending, so no refused write reached the file.
        QCOMPARE(storedText(QStringLiteral("Note"), QStringLiteral("body"), QStringLiteral("held")),
                 QStringLiteral("stored body"));
        QCOMPARE(held->body(), QStringLiteral("stored body"));
        QCOMPARE(held->replies(), children);
        // None of the rows written or attempted in the lost transaction exist afterwards.
        for (const char *absent : {"newcomer", "large", "small", "raw"})
            QVERIFY2(!RecordStore::instanceWithPrimaryKey<Note>(QString::fromLatin1(absent)),
                     absent);
        // The child's row was stored before the block, so it survives RecordStore::remove's
        // refusal.
        QVERIFY(RecordStore::instanceWithPrimaryKey<Note>(QStringLiteral("child")));

        // The next block has a transaction of its own again.
        QVERIFY(execute(QStringLiteral("PRAGMA max_page_count = 1073741823")));
        // The lost transaction does not carry over: this block starts outside a transaction, and
        // newcomer, which was undone, can be stored for real.
        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(!db.inTransaction());
            QVERIFY(db.beginTransaction());
            QCOMPARE(newcomer->save(), SaveResult::Succeeded);
            QVERIFY(db.commit());
        });
        QVERIFY(newcomer->existsInDatabase());
    }

private:
    // Optional, so that init can build a new temporary home and cleanup can destroy it for each
    // test.
    std::optional<test::TempHome> m_home;
};

// Runs the tests under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestRecordRestore)
#include "tst_recordrestore.moc"
