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

std::shared_ptr<Note> storedNote(const QString &identifier, const QString &body)
{
    auto note = makeRecord<Note>(identifier);
    note->setBody(body);
    return note->save() == SaveResult::Succeeded ? note : nullptr;
}

} // namespace

class TestRecordRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        QVERIFY(RecordStore::open(m_home->documents() + QStringLiteral("/restore.sqlite3"),
                                  buildTestSchema));
    }
    void cleanup()
    {
        RecordStore::close();
        m_home.reset();
    }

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
        auto held = makeRecord<Gadget>(QStringLiteral("held"));
        QCOMPARE(held->save(), SaveResult::Succeeded);
        auto other = makeRecord<Gadget>(QStringLiteral("other"));
        if (failure == QLatin1String("trigger"))
            QVERIFY(execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Gadget WHEN "
                                           "OLD.identifier = 'held' BEGIN SELECT "
                                           "RAISE(ABORT, 'refused'); END")));

        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            QCOMPARE(other->save(), SaveResult::Succeeded);
            held->setTitle(failure == QLatin1String("notNull") ? QString()
                                                               : QStringLiteral("unsaved"));
            held->setCount(7);
            held->allowUpdate = failure != QLatin1String("hook");
            QCOMPARE(held->save(), result);
            // At once, before the caller decides: the record reads its row again.
            QCOMPARE(held->title(), QStringLiteral("title held"));
            QCOMPARE(held->count(), 0);
            QVERIFY(db.rollback());
        });

        QCOMPARE(held->title(), storedText(QStringLiteral("Gadget"), QStringLiteral("title"),
                                           QStringLiteral("held")));
        QCOMPARE(held->count(), 0);
        QVERIFY(held->existsInDatabase());
        held->allowUpdate = true;
        QCOMPARE(held->save(), SaveResult::NoChanges);
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("held")), held);
        QVERIFY(!other->existsInDatabase());
    }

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
        const auto held = storedNote(QStringLiteral("n"), QStringLiteral("stored body"));
        QVERIFY(held);
        const QList<std::shared_ptr<Note>> before{storedNote(QStringLiteral("r1"), {})};
        held->setReplies(before); // attached outside any transaction, as a repository does
        const QList<std::shared_ptr<Note>> fromServer{makeRecord<Note>(QStringLiteral("r2"))};
        if (scenario == QLatin1String("failed"))
            QVERIFY(execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Note "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            held->setReplies(fromServer);
            held->setBody(QStringLiteral("server body"));
            if (scenario == QLatin1String("saved") || scenario == QLatin1String("committed"))
                QCOMPARE(held->save(), SaveResult::Succeeded);
            else if (scenario == QLatin1String("failed"))
                QCOMPARE(held->save(), SaveResult::Failed);
            else if (scenario == QLatin1String("deleted"))
                QCOMPARE(held->remove(), SaveResult::Succeeded);
            if (scenario == QLatin1String("committed"))
                QVERIFY(db.commit());
            else
                QVERIFY(db.rollback());
        });

        QCOMPARE(held->replies(), keepsNewReplies ? fromServer : before);
        const QString stored =
            storedText(QStringLiteral("Note"), QStringLiteral("body"), QStringLiteral("n"));
        QCOMPARE(stored,
                 keepsNewReplies ? QStringLiteral("server body") : QStringLiteral("stored body"));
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
        RecordStore::inDatabase([&](Database &db) {
            QVERIFY(db.beginTransaction());
            QVERIFY(storedNote(QStringLiteral("other"), {}));
            std::thread([&] { held->setReplies(attached); }).join();
            QVERIFY(db.rollback());
        });
        QCOMPARE(held->replies(), attached);
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Note>(QStringLiteral("other")));
    }

private:
    std::optional<test::TempHome> m_home;
};

QTEST_GUILESS_MAIN(TestRecordRestore)
#include "tst_recordrestore.moc"
