/*
 * Exercises RecordStore on a fresh SQLite file for each test. It covers the identity map that
 * keeps one live instance per primary key, the SaveResult that saves, deletes and key changes
 * report, how property values map to SQLite storage classes and back, bound arguments in queries
 * and scalar reads, saves from several threads, closing, and memory given back under pressure. The
 * helpers rawColumn and rowCount read the tables through RecordStore::inDatabase, past any record,
 * so assertions compare instances with what the file holds. init opens the store at m_path and
 * cleanup closes it. Tests that need a fresh connection close the store and reopen the same path.
 */
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/MemoryWarning.h"
#include "Platform/Storage/RecordStore.h"
#include "Support/TestSupport.h"
#include "TestRecords.h"

#include <QTest>
#include <malloc.h>
#include <optional>
#include <thread>

using namespace pt;

namespace {

// One column as read back: type is the SQLite storage class that typeof() names, and value is the
// column's value. Both stay empty and invalid when no row matched.
struct Raw
{
    QString type;
    QVariant value;
};

// The column name is spliced twice, once for typeof() and once for the value, and the identifier
// is bound. A failed QVERIFY inside the block only returns from the block: the test is still
// marked as failed, and raw stays empty.
Raw rawColumn(const QString &identifier, const QString &column)
{
    Raw raw;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(
            QStringLiteral("SELECT typeof(\"%1\"), \"%1\" FROM Gadget WHERE identifier = ?")
                .arg(column));
        QVERIFY(statement.bind({identifier}));
        if (statement.step() == SqlStatement::Step::Row)
            raw = Raw{statement.value(0).toString(), statement.value(1)};
    });
    return raw;
}

// Returns -1 when the block does not run, for example when the store is closed, or when no row
// comes back. The table name is concatenated unquoted, so it must be a plain identifier.
int rowCount(const QString &table)
{
    int count = -1;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(QStringLiteral("SELECT count(*) FROM ") + table);
        if (statement.step() == SqlStatement::Step::Row)
            count = statement.value(0).toInt();
    });
    return count;
}

} // namespace

// Each test starts from an empty database built by buildTestSchema in its own temporary home.
class TestRecordStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        // Kept so that tests can close the store and reopen the same file to read it through a new
        // connection.
        m_path = m_home->documents() + QStringLiteral("/records.sqlite3");
        QVERIFY(RecordStore::open(m_path, buildTestSchema));
    }
    void cleanup()
    {
        RecordStore::close();
        m_home.reset();
    }

    void identityMapKeepsOneLiveInstancePerKey()
    {
        auto stored = makeRecord<Gadget>(QStringLiteral("1"));
        QCOMPARE(stored->save(), SaveResult::Succeeded);

        // A lookup by key and a query that matches the row both return the very shared pointer
        // that was saved, not a second object.
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("1")), stored);
        const auto listed = RecordStore::instancesWhere<Gadget>(QStringLiteral("identifier = ?"),
                                                                {QStringLiteral("1")});
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first(), stored);

        // A row loaded while nobody holds it becomes the one live instance for everyone.
        RecordStore::inDatabase([](Database &db) {
            // Inserted with raw SQL, so no instance exists for row "2" until a lookup loads one.
            QVERIFY(
                db.execute(QStringLiteral("INSERT INTO Gadget (identifier, title) VALUES (?, ?)"),
                           {QStringLiteral("2"), QStringLiteral("raw")}));
        });
        // This lookup builds the instance from the row. After that, the list from allInstances
        // holds that same pointer.
        const auto first = RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("2"));
        QVERIFY(first);
        QCOMPARE(first->title(), QStringLiteral("raw"));
        QCOMPARE(RecordStore::allInstances<Gadget>().last(), first);
    }

    void unsavedCopiesStayOutUntilInserted()
    {
        auto copy = makeRecord<Gadget>(QStringLiteral("7"));
        // An unsaved instance is not in the identity map, so the lookup finds nothing although an
        // instance with this key exists.
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("7")));

        QCOMPARE(copy->save(), SaveResult::Succeeded);
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("7")), copy);

        // A second copy of a stored key cannot be inserted over it.
        auto duplicate = makeRecord<Gadget>(QStringLiteral("7"));
        // Inserting a second instance over a stored key fails, and the map keeps pointing at the
        // instance that was stored first.
        QCOMPARE(duplicate->save(), SaveResult::Failed);
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("7")), copy);
    }

    // CreateIfMissing hands out an unsaved instance with the key. A plain lookup does not see it
    // until it is saved, yet asking with CreateIfMissing again gives back the same pointer.
    void createIfMissingGivesAnUnsavedInstanceWithTheKey()
    {
        const auto created = RecordStore::instanceWithPrimaryKey<Gadget>(
            QStringLiteral("9"), InstanceLookup::CreateIfMissing);
        QVERIFY(created);
        QCOMPARE(created->identifier(), QStringLiteral("9"));
        QVERIFY(!created->existsInDatabase());
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("9")));
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("9"),
                                                             InstanceLookup::CreateIfMissing),
                 created);

        created->setTitle(QStringLiteral("made"));
        // Saving that instance inserts it, and from then on it is the live instance for "9".
        QCOMPARE(created->save(), SaveResult::Succeeded);
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("9")), created);
    }

    void deleteTakesTheInstanceOut()
    {
        auto stored = makeRecord<Gadget>(QStringLiteral("3"));
        QCOMPARE(stored->save(), SaveResult::Succeeded);

        // Deleting through a server copy removes the live instance as well.
        auto copy = makeRecord<Gadget>(QStringLiteral("3"));
        // The removal goes through an unsaved copy with the same key, and it still marks the held
        // instance as gone and takes it out of the map.
        QCOMPARE(copy->remove(), SaveResult::Succeeded);
        QVERIFY(!stored->existsInDatabase());
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("3")));
        QCOMPARE(rowCount(QStringLiteral("Gadget")), 0);
        // A second removal finds no row and reports NoChanges rather than Failed.
        QCOMPARE(stored->remove(), SaveResult::NoChanges);

        // The old instance may be inserted again and is live once more.
        QCOMPARE(stored->save(), SaveResult::Succeeded);
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("3")), stored);
    }

    void storedInstancesAreLookedUpTogether()
    {
        auto live = makeRecord<Gadget>(QStringLiteral("1"));
        QCOMPARE(live->save(), SaveResult::Succeeded);
        // Keys travel as one bound list: quotes, brackets, escapes and line breaks are only text.
        const QString awkward = QStringLiteral("it's \"quoted\"], [\"x\\y\n\tz \u00e9\u2713");
        RecordStore::inDatabase([&](Database &db) {
            for (const QString &key : {QStringLiteral("2"), awkward})
                QVERIFY(db.execute(
                    QStringLiteral("INSERT INTO Gadget (identifier, title) VALUES (?, 'raw')"),
                    {key}));
        });

        // Six keys go in: "3" has no row, the null QString matches nothing, and "2" appears twice.
        // The result holds three entries, "1", "2" and the awkward key, one per stored key.
        const auto found = RecordStore::storedInstancesWithPrimaryKeys<Gadget>(
            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), awkward, QString(),
             QStringLiteral("2")});
        QCOMPARE(found.size(), 3);
        // The already live instance is returned, not a fresh load of its row.
        QCOMPARE(found.value(QStringLiteral("1")), live);
        QVERIFY(!found.contains(QStringLiteral("3"))); // no row
        QCOMPARE(found.value(awkward)->title(), QStringLiteral("raw"));
        // What was read is the live instance from now on.
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("2")),
                 found.value(QStringLiteral("2")));
        // An empty key list gives an empty result.
        QVERIFY(RecordStore::storedInstancesWithPrimaryKeys<Gadget>({}).isEmpty());
    }

    void removeWhereDeletesEveryMatchingRowAsRemoveDoes()
    {
        auto live = makeRecord<Gadget>(QStringLiteral("1"));
        QCOMPARE(live->save(), SaveResult::Succeeded);
        for (const QString &key : {QStringLiteral("3"), QStringLiteral("4")})
            QCOMPARE(makeRecord<Gadget>(key)->save(), SaveResult::Succeeded);
        RecordStore::inDatabase([](Database &db) {
            QVERIFY(
                db.execute(QStringLiteral("INSERT INTO Gadget (identifier, title) VALUES (?, ?)"),
                           {QStringLiteral("2"), QStringLiteral("nobody holds it")}));
        });

        // Keeps only the rows whose identifier appears in the bound list. textList's value is
        // bound as one argument and read by json_each.
        const QString keepOnly =
            QStringLiteral("identifier NOT IN (SELECT value FROM json_each(?))");
        QList<std::shared_ptr<Gadget>> removed;
        // Rows "1" to "4" exist, and "3" and "4" are kept, so "1" (held) and "2" (loaded from the
        // row for the removal) are deleted. Both are handed back through removed, and two rows
        // remain.
        QCOMPARE(RecordStore::removeWhere<Gadget>(
                     keepOnly, {RecordStore::textList({QStringLiteral("3"), QStringLiteral("4")})},
                     &removed),
                 SaveResult::Succeeded);
        QCOMPARE(removed.size(), 2);
        QCOMPARE(rowCount(QStringLiteral("Gadget")), 2);
        QVERIFY(removed.contains(live));
        QVERIFY(!live->existsInDatabase());
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("1")));
        // Picks whichever of the two removed instances is not live. It is the one built from row
        // "2", and it carries that row's title.
        const auto unheld = removed.at(removed.indexOf(live) == 0 ? 1 : 0);
        QCOMPARE(unheld->identifier(), QStringLiteral("2"));
        QCOMPARE(unheld->title(), QStringLiteral("nobody holds it"));
        QVERIFY(!unheld->existsInDatabase());

        // Nothing left to match; an empty list keeps nothing.
        QCOMPARE(RecordStore::removeWhere<Gadget>(
                     keepOnly, {RecordStore::textList({QStringLiteral("3"), QStringLiteral("4")})}),
                 SaveResult::NoChanges);
        // With an empty list the condition matches every row, so the remaining "3" and "4" are
        // deleted and the table ends empty.
        QCOMPARE(RecordStore::removeWhere<Gadget>(keepOnly, {RecordStore::textList({})}),
                 SaveResult::Succeeded);
        QCOMPARE(rowCount(QStringLiteral("Gadget")), 0);
        // A condition SQLite refuses fails like any statement.
        QCOMPARE(RecordStore::removeWhere<Gadget>(QStringLiteral("nonsense ="), {}),
                 SaveResult::Failed);
        // The deleted live instance may be inserted again.
        QCOMPARE(live->save(), SaveResult::Succeeded);
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("1")), live);
    }

    // Each row gives the expected SaveResult, the row count afterwards, the stored title (checked
    // only when a row remains) and the title the instance holds afterwards. "title a" is the title
    // a fresh Gadget with key "a" starts with.
    void saveResults_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<SaveResult>("expected");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("storedTitle");
        // What the instance holds afterwards: a stored record that could not be saved reads
        // its stored values again; one that was never stored keeps what it was given.
        QTest::addColumn<QString>("heldTitle");

        QTest::newRow("insert") << "insert" << SaveResult::Succeeded << 1 << "title a"
                                << "title a";
        QTest::newRow("update") << "update" << SaveResult::Succeeded << 1 << "changed"
                                << "changed";
        QTest::newRow("unchanged") << "unchanged" << SaveResult::NoChanges << 1 << "title a"
                                   << "title a";
        QTest::newRow("changed back") << "changedBack" << SaveResult::NoChanges << 1 << "title a"
                                      << "title a";
        // A refused insert leaves no row, and the never-stored instance keeps "title a".
        QTest::newRow("insert refused") << "insertRefused" << SaveResult::Refused << 0 << ""
                                        << "title a";
        QTest::newRow("update refused") << "updateRefused" << SaveResult::Refused << 1 << "title a"
                                        << "title a";
        // The null key and the empty key of no characters both fail, and neither leaves a row.
        QTest::newRow("empty key") << "emptyKey" << SaveResult::Failed << 0 << ""
                                   << "title a";
        QTest::newRow("key of no characters") << "blankKey" << SaveResult::Failed << 0 << ""
                                              << "title a";
        // Only the failed insert with a NOT NULL column empty keeps its empty title, because no
        // stored values exist to read back.
        QTest::newRow("NOT NULL column empty") << "missingTitle" << SaveResult::Failed << 0 << ""
                                               << "";
        QTest::newRow("update with NOT NULL column empty")
            << "updateMissingTitle" << SaveResult::Failed << 1 << "title a"
            << "title a";
        // -1 rows makes the test stop before reading the table, since the store is closed.
        QTest::newRow("store closed") << "closed" << SaveResult::Failed << -1 << ""
                                      << "title a";
    }

    void saveResults()
    {
        QFETCH(QString, scenario);
        QFETCH(SaveResult, expected);
        QFETCH(int, rowsAfter);
        QFETCH(QString, storedTitle);
        QFETCH(QString, heldTitle);

        auto record = makeRecord<Gadget>(QStringLiteral("a"));
        // These scenarios need a stored row first, so their save takes the update path. The rest
        // start from an unsaved instance.
        const bool needsStoredRow = scenario == QLatin1String("update") ||
                                    scenario == QLatin1String("unchanged") ||
                                    scenario == QLatin1String("changedBack") ||
                                    scenario == QLatin1String("updateRefused") ||
                                    scenario == QLatin1String("updateMissingTitle");
        if (needsStoredRow)
            QCOMPARE(record->save(), SaveResult::Succeeded);

        if (scenario == QLatin1String("update")) {
            record->setTitle(QStringLiteral("changed"));
        } else if (scenario == QLatin1String("changedBack")) {
            // Changed and then set back to the stored title, so nothing differs from the row and
            // the save reports NoChanges.
            record->setTitle(QStringLiteral("other"));
            record->setTitle(QStringLiteral("title a"));
        } else if (scenario == QLatin1String("insertRefused")) {
            record->allowInsert = false;
        } else if (scenario == QLatin1String("updateRefused")) {
            record->setTitle(QStringLiteral("refused"));
            record->allowUpdate = false;
        } else if (scenario == QLatin1String("emptyKey")) {
            record->setIdentifier(QString());
        } else if (scenario == QLatin1String("blankKey")) {
            record->setIdentifier(QStringLiteral(""));
        } else if (scenario == QLatin1String("missingTitle") ||
                   scenario == QLatin1String("updateMissingTitle")) {
            record->setTitle(QString());
        } else if (scenario == QLatin1String("closed")) {
            RecordStore::close();
        }

        // The hook counts are compared around this save only, so the earlier save that stored the
        // row does not count.
        const int updateHooksBefore = record->updateHookCalls;
        QCOMPARE(record->save(), expected);
        QCOMPARE(record->title(), heldTitle);
        // NoChanges is decided before the update hook runs, so its call count does not move.
        if (expected == SaveResult::NoChanges)
            QCOMPARE(record->updateHookCalls, updateHooksBefore); // tested before the hook
        // With the title empty, the insert hook still ran once. The failure therefore came from
        // the database's NOT NULL, after the hook.
        if (expected == SaveResult::Failed && scenario == QLatin1String("missingTitle"))
            QCOMPARE(record->insertHookCalls, 1);
        // An empty key fails before the insert hook is called.
        if (expected == SaveResult::Failed &&
            (scenario == QLatin1String("emptyKey") || scenario == QLatin1String("blankKey")))
            QCOMPARE(record->insertHookCalls, 0);
        if (rowsAfter < 0)
            return;
        QCOMPARE(rowCount(QStringLiteral("Gadget")), rowsAfter);
        // The stored title shows whether a failed or refused update reached the row. For every row
        // of the data it is still "title a" or the new title.
        if (rowsAfter > 0)
            QCOMPARE(rawColumn(QStringLiteral("a"), QStringLiteral("title")).value.toString(),
                     storedTitle);
    }

    void savedKeyIsTheStoredKeyWithItsHash_data()
    {
        // Caches take the key a save hands back in place of the record's own: it must be the key
        // the row is stored under, hashed as a QHash of plain keys would hash it, and nothing
        // when no row holds the record.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<SaveResult>("expected");
        QTest::addColumn<QString>("savedKey"); // null: none handed back

        QTest::newRow("insert") << "insert" << SaveResult::Succeeded << "17_2";
        QTest::newRow("unchanged") << "unchanged" << SaveResult::NoChanges << "17_2";
        // The record is stored under "17_2" and then renamed, so the key handed back is the new
        // "17_0" the row moved to.
        QTest::newRow("key changed") << "moved" << SaveResult::Succeeded << "17_0";
        QTest::newRow("insert refused") << "refused" << SaveResult::Refused << QString();
        QTest::newRow("empty key") << "emptyKey" << SaveResult::Failed << QString();
        QTest::newRow("NOT NULL column empty") << "missingTitle" << SaveResult::Failed << QString();
    }

    void savedKeyIsTheStoredKeyWithItsHash()
    {
        QFETCH(QString, scenario);
        QFETCH(SaveResult, expected);
        QFETCH(QString, savedKey);

        // Every row starts from key "17_2". Only unchanged and moved store it before the call
        // under test.
        auto record = makeRecord<Gadget>(QStringLiteral("17_2"));
        if (scenario == QLatin1String("unchanged") || scenario == QLatin1String("moved"))
            QCOMPARE(record->save(), SaveResult::Succeeded);
        if (scenario == QLatin1String("moved"))
            record->setIdentifier(QStringLiteral("17_0"));
        else if (scenario == QLatin1String("refused"))
            record->allowInsert = false;
        else if (scenario == QLatin1String("emptyKey"))
            record->setIdentifier(QString());
        else if (scenario == QLatin1String("missingTitle"))
            record->setTitle(QString());

        // Stays empty unless the save leaves a row holding the record. A NoChanges save also hands
        // the key back.
        std::optional<HashedKey<QString>> handedBack;
        QCOMPARE(RecordStore::save(record, handedBack), expected);
        QCOMPARE(handedBack.has_value(), !savedKey.isNull());
        if (!handedBack)
            return;
        QCOMPARE(handedBack->key, savedKey);
        // The hash must equal qHash with the global seed, which is what a QHash keyed by plain
        // QStrings computes, so a cache can use it without hashing again.
        QCOMPARE(handedBack->hash, qHash(savedKey, QHashSeed::globalSeed()));
        // The same key names the live instance.
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(handedBack->key), record);
    }

    // The rows give the column, the storage class typeof() must report, and the exact stored
    // value. The URL's space is stored percent-encoded as %20. The date's 1425213296500
    // milliseconds are stored as 1425213296.5 seconds, and the string list as JSON text.
    void baseConversionStoresValuesAsSQLiteForms_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sqlType");
        QTest::addColumn<QVariant>("stored");

        QTest::newRow("text") << "title"
                              << "text" << QVariant(QStringLiteral("Größe ☃"));
        QTest::newRow("integer") << "count"
                                 << "integer" << QVariant(qint64(1) << 40);
        QTest::newRow("real") << "ratio"
                              << "real" << QVariant(0.25);
        QTest::newRow("bool") << "flag"
                              << "integer" << QVariant(qint64(1));
        QTest::newRow("data") << "data"
                              << "blob" << QVariant(QByteArray("\x00\x01\xff", 3));
        QTest::newRow("url as its text")
            << "link"
            << "text" << QVariant(QStringLiteral("https://example.com/a%20b?x=1"));
        QTest::newRow("date as seconds") << "seen"
                                         << "real" << QVariant(1425213296.5);
        QTest::newRow("list as JSON") << "tags"
                                      << "text" << QVariant(QStringLiteral("[\"a\",\"b\"]"));
    }

    void baseConversionStoresValuesAsSQLiteForms()
    {
        QFETCH(QString, column);
        QFETCH(QString, sqlType);
        QFETCH(QVariant, stored);

        // One record sets every property, so each data row checks only its own column of the same
        // row.
        auto record = makeRecord<Gadget>(QStringLiteral("c"));
        record->setTitle(QStringLiteral("Größe ☃"));
        record->setCount(qint64(1) << 40);
        record->setRatio(0.25);
        record->setFlag(true);
        record->setData(QByteArray("\x00\x01\xff", 3));
        record->setLink(QUrl(QStringLiteral("https://example.com/a b?x=1")));
        record->setSeen(QDateTime::fromMSecsSinceEpoch(1425213296500, Qt::UTC));
        record->setTags({QStringLiteral("a"), QStringLiteral("b")});
        // The transient property has no column, so after reloading it must read empty.
        record->setTransient(QStringLiteral("kept in memory only"));
        QCOMPARE(record->save(), SaveResult::Succeeded);

        const Raw raw = rawColumn(QStringLiteral("c"), column);
        QCOMPARE(raw.type, sqlType);
        QCOMPARE(raw.value, stored);

        // Read back by a fresh connection (no live instance): every property as it was saved,
        // except the one without a column.
        const QDateTime seen = record->seen();
        // Dropping the test's pointer and closing the store means the reopened store has no live
        // instance to return, and the lookup must build one from the row.
        record.reset();
        RecordStore::close();
        QVERIFY(RecordStore::open(m_path, buildTestSchema));
        const auto loaded = RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("c"));
        QVERIFY(loaded);
        QCOMPARE(loaded->title(), QStringLiteral("Größe ☃"));
        QCOMPARE(loaded->count(), qint64(1) << 40);
        QCOMPARE(loaded->ratio(), 0.25);
        QCOMPARE(loaded->flag(), true);
        QCOMPARE(loaded->data(), QByteArray("\x00\x01\xff", 3));
        QCOMPARE(loaded->link(), QUrl(QStringLiteral("https://example.com/a b?x=1")));
        QCOMPARE(loaded->seen(), seen);
        QCOMPARE(loaded->tags(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(loaded->transient().isEmpty());
        // What was read is what is stored: saving it again changes nothing.
        QCOMPARE(loaded->save(), SaveResult::NoChanges);
    }

    // A class that lists the properties its hooks convert has only those go through them; the
    // other columns are stored as the base conversion stores them. A class that overrides a hook
    // without a list of its own has every column go through its hooks. Both store the same row.
    void hooksSeeThePropertiesTheyConvert_data()
    {
        // Which properties the record's hooks report converting during the save. The listed class
        // names only code, while the unlisted class sends all five columns through its hooks.
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QStringList>("hooked");
        QTest::newRow("listed") << true << QStringList{QStringLiteral("code")};
        QTest::newRow("unlisted") << false
                                  << QStringList{QStringLiteral("identifier"),
                                                 QStringLiteral("code"), QStringLiteral("rank"),
                                                 QStringLiteral("size"), QStringLiteral("flags")};
    }

    void hooksSeeThePropertiesTheyConvert()
    {
        QFETCH(bool, listed);
        QFETCH(QStringList, hooked);

        // CodedUnlisted is stored in the Coded variable, so one set of calls serves both classes.
        // Each class has its own table.
        const auto load = [listed](const QString &key) -> std::shared_ptr<Coded> {
            if (listed)
                return RecordStore::instanceWithPrimaryKey<Coded>(key);
            return RecordStore::instanceWithPrimaryKey<CodedUnlisted>(key);
        };
        const QString table = listed ? QStringLiteral("Coded") : QStringLiteral("CodedUnlisted");
        std::shared_ptr<Coded> record =
            listed ? std::make_shared<Coded>() : std::make_shared<CodedUnlisted>();
        // 2^40 + 3, which does not fit in 32 bits, so the size column must keep a 64-bit integer.
        const quint64 size = (quint64(1) << 40) + 3;
        record->setIdentifier(QStringLiteral("k"));
        record->setCode(QStringLiteral("abc"));
        record->setRank(-7);
        record->setSize(size);
        // 0xffffffff is 4294967295, and it must be stored as that positive integer, not as -1.
        record->setFlags(0xffffffffu);
        QCOMPARE(record->save(), SaveResult::Succeeded);
        QCOMPARE(record->hookedProperties, hooked);

        QVariantList stored;
        QStringList types;
        RecordStore::inDatabase([&](Database &db) {
            SqlStatement select = db.prepare(
                QStringLiteral("SELECT typeof(identifier), identifier, code, rank, size, flags, "
                               "typeof(rank), typeof(size), typeof(flags) FROM %1")
                    .arg(table));
            QCOMPARE(select.step(), SqlStatement::Step::Row);
            // Columns 1 to 5 are identifier, code, rank, size and flags. Columns 0 and 6 to 8 are
            // typeof() of identifier, rank, size and flags.
            for (int i = 1; i < 6; ++i)
                stored.append(select.value(i));
            types = {select.value(0).toString(), select.value(6).toString(),
                     select.value(7).toString(), select.value(8).toString()};
        });
        // The hook stores code as "ABC" and reading it back yields "abc", so the conversion runs
        // in both directions. The other values are stored as plain integers in both classes.
        QCOMPARE(stored, QVariantList({QStringLiteral("k"), QStringLiteral("ABC"), qint64(-7),
                                       qint64(size), qint64(0xffffffffu)}));
        QCOMPARE(types, QStringList({QStringLiteral("text"), QStringLiteral("integer"),
                                     QStringLiteral("integer"), QStringLiteral("integer")}));

        // What was written is what a fresh connection reads, and saving that changes nothing.
        record.reset();
        RecordStore::close();
        QVERIFY(RecordStore::open(m_path, buildTestSchema));
        const auto loaded = load(QStringLiteral("k"));
        QVERIFY(loaded);
        QCOMPARE(loaded->code(), QStringLiteral("abc"));
        QCOMPARE(loaded->rank(), -7);
        QCOMPARE(loaded->size(), size);
        QCOMPARE(loaded->flags(), 0xffffffffu);
        // NoChanges after reloading shows the read values convert back to the same row, and the
        // rank change that follows still saves.
        QCOMPARE(loaded->save(), SaveResult::NoChanges);
        loaded->setRank(8);
        QCOMPARE(loaded->save(), SaveResult::Succeeded);
    }

    // One statement bound again and again keeps each binding's texts and blobs intact, whether
    // the next binding needs more room or less, whatever the characters' UTF-8 length.
    void reboundStatementsStoreEachBindingsBytes()
    {
        // One statement is bound four times. Row two needs far more room than row one (long text
        // of multi-byte characters and a 5000-byte blob), row three far less (empty text, an empty
        // blob, an invalid QVariant), and row four uses characters that take four bytes in UTF-8
        // alongside a null blob.
        const QList<QVariantList> bindings{
            {QStringLiteral("a"), QByteArray("\x00\x01", 2), QUrl(QStringLiteral("https://x/y"))},
            {QStringLiteral("Größe ☃ 🏋️ ").repeated(200), QByteArray(5000, '\xfe'),
             QUrl(QStringLiteral("https://example.com/a b?c=ü"))},
            {QStringLiteral(""), QByteArray(""), QVariant()},
            {QStringLiteral("𝄞").repeated(3), QVariant(), QStringLiteral("plain")},
        };
        QList<QVariantList> read;
        RecordStore::inDatabase([&](Database &db) {
            // The value columns have no declared type, so each binding keeps its own storage
            // class.
            QVERIFY(db.execute(QStringLiteral("CREATE TABLE Bound (n INTEGER, a, b, c)")));
            SqlStatement insert =
                db.prepare(QStringLiteral("INSERT INTO Bound VALUES (?, ?, ?, ?)"));
            for (qsizetype i = 0; i < bindings.size(); ++i) {
                // The index goes first as n, so the rows can be read back in binding order.
                QVERIFY(insert.bind(QVariantList{i} + bindings.at(i)));
                QVERIFY(insert.run());
            }
            SqlStatement select =
                db.prepare(QStringLiteral("SELECT a, b, c FROM Bound ORDER BY n"));
            while (select.step() == SqlStatement::Step::Row)
                read.append({select.value(0), select.value(1), select.value(2)});
        });
        QCOMPARE(read.size(), bindings.size());
        for (qsizetype i = 0; i < bindings.size(); ++i) {
            const QVariantList &bound = bindings.at(i);
            QCOMPARE(read.at(i).at(0).toString(), bound.at(0).toString());
            QCOMPARE(read.at(i).at(1).toByteArray(), bound.at(1).toByteArray());
            // Validity must match column by column: an invalid QVariant reads back invalid and a
            // non-null binding reads back valid.
            QCOMPARE(read.at(i).at(1).isValid(), bound.at(1).isValid());
            QCOMPARE(read.at(i).at(2).toString(), bound.at(2).toString());
            QCOMPARE(read.at(i).at(2).isValid(), bound.at(2).isValid());
        }
    }

    // An empty URL, date or byte array is stored as NULL. A number that was never set keeps its
    // zero and reads as real.
    void emptyValuesAreStoredAsNull_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("url") << "link";
        QTest::newRow("date") << "seen";
        QTest::newRow("data") << "data";
        QTest::newRow("number keeps its zero") << "ratio";
    }

    void emptyValuesAreStoredAsNull()
    {
        QFETCH(QString, column);
        auto record = makeRecord<Gadget>(QStringLiteral("n"));
        QCOMPARE(record->save(), SaveResult::Succeeded);
        // The record is saved with nothing set, so every column holds its empty form.
        QCOMPARE(rawColumn(QStringLiteral("n"), column).type, column == QLatin1String("ratio")
                                                                  ? QStringLiteral("real")
                                                                  : QStringLiteral("null"));
    }

    void malformedJsonReadsAsEmptyList()
    {
        RecordStore::inDatabase([](Database &db) {
            // The tags column holds a JSON object, not a list. Loading it gives an empty tag list
            // and still gives a record.
            QVERIFY(db.execute(
                QStringLiteral("INSERT INTO Gadget (identifier, title, tags) VALUES ('j', 't', ?)"),
                {QStringLiteral("{\"not\": \"a list\"}")}));
        });
        const auto loaded = RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("j"));
        QVERIFY(loaded);
        QVERIFY(loaded->tags().isEmpty());
    }

    void queriesBindTheirArguments()
    {
        // Keys "0" to "4" get counts 10 down to 6.
        for (int i = 0; i < 5; ++i) {
            auto record = makeRecord<Gadget>(QString::number(i));
            record->setCount(10 - i);
            QCOMPARE(record->save(), SaveResult::Succeeded);
        }
        // count >= 8 matches "0", "1" and "2" (10, 9 and 8). In ascending order "2" comes first.
        const auto ordered = RecordStore::instancesWhere<Gadget>(
            QStringLiteral("count >= ? ORDER BY count ASC"), {8});
        QCOMPARE(ordered.size(), 3);
        QCOMPARE(ordered.first()->identifier(), QStringLiteral("2"));

        // The text with quotes is bound as one value, compared as a whole identifier, and matches
        // no row.
        const auto hostile = RecordStore::instancesWhere<Gadget>(QStringLiteral("identifier = ?"),
                                                                 {QStringLiteral("x' OR '1'='1")});
        QVERIFY(hostile.isEmpty());

        // Descending, "0" with count 10 comes first. Ascending, "4" with count 6 comes first.
        QCOMPARE(RecordStore::instancesOrderedBy<Gadget>(QStringLiteral("count DESC"))
                     .first()
                     ->identifier(),
                 QStringLiteral("0"));
        QCOMPARE(
            RecordStore::firstInstanceOrderedBy<Gadget>(QStringLiteral("count ASC"))->identifier(),
            QStringLiteral("4"));
        QCOMPARE(RecordStore::allInstances<Gadget>().size(), 5);
        // The Note table is empty, so no instance comes back.
        QVERIFY(!RecordStore::firstInstanceOrderedBy<Note>(QStringLiteral("identifier")));

        QList<std::shared_ptr<Gadget>> fromStatement;
        RecordStore::inDatabase([&](Database &db) {
            // The statement selects only identifier and title. count < 8 matches "3" (7) and "4"
            // (6), ordered so that "4" comes first. The instances built are the live ones from the
            // identity map.
            SqlStatement statement = db.prepare(QStringLiteral(
                "SELECT identifier, title FROM Gadget WHERE count < ? ORDER BY count"));
            QVERIFY(statement.bind({8}));
            fromStatement = RecordStore::instancesFromStatement<Gadget>(statement);
        });
        QCOMPARE(fromStatement.size(), 2);
        QCOMPARE(fromStatement.first(),
                 RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("4")));

        // A condition that does not compile answers nothing instead of failing the process.
        QVERIFY(RecordStore::instancesWhere<Gadget>(QStringLiteral("no such column = ?"), {1})
                    .isEmpty());
    }

    void scalarReadsAnswerTheStoreAsItIsNow()
    {
        const QString largest = QStringLiteral("SELECT max(count) FROM Gadget WHERE count < ?");
        // max() over no matching rows still gives one row, whose NULL reads as an invalid
        // QVariant.
        QVERIFY(!RecordStore::scalar(largest, {100}).isValid()); // no row matched: null
        for (int i = 0; i < 3; ++i) {
            auto record = makeRecord<Gadget>(QString::number(i));
            record->setCount(i * 10);
            QCOMPARE(record->save(), SaveResult::Succeeded);
            // The kept statement is read again, not its first answer.
            QCOMPARE(RecordStore::scalar(largest, {100}).toLongLong(), i * 10);
        }
        // With the bound 15, the counts 0, 10 and 20 leave 10 as the largest below it.
        QCOMPARE(RecordStore::scalar(largest, {15}).toLongLong(), 10);
        // A query that returns no row at all and one that does not compile both answer with an
        // invalid QVariant.
        QVERIFY(!RecordStore::scalar(QStringLiteral("SELECT 1 FROM Gadget WHERE 0")).isValid());
        QVERIFY(!RecordStore::scalar(QStringLiteral("SELECT no_such_column FROM Gadget"))
                     .isValid());

        // The kept statement holds no read lock: a write transaction still begins and commits.
        bool committed = false;
        RecordStore::inDatabase([&](Database &db) {
            committed = db.beginTransaction() &&
                        db.execute(QStringLiteral("UPDATE Gadget SET count = 5")) && db.commit();
        });
        QVERIFY(committed);
        // The committed update set every count to 5, and the next scalar read sees it.
        QCOMPARE(RecordStore::scalar(largest, {100}).toLongLong(), 5);
    }

    void changingTheKeyMovesTheRow()
    {
        // The row is stored under "17_2" first, so the second save is an update that moves the row
        // to "17_0".
        auto record = makeRecord<Gadget>(QStringLiteral("17_2"));
        QCOMPARE(record->save(), SaveResult::Succeeded);
        record->setIdentifier(QStringLiteral("17_0"));
        QCOMPARE(record->save(), SaveResult::Succeeded);

        // One row remains, and the old key finds no instance.
        QCOMPARE(rowCount(QStringLiteral("Gadget")), 1);
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("17_2")));
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("17_0")), record);
    }

    void savesFromManyThreadsAllLand()
    {
        // 4 threads times 50 saves give 200 distinct keys of the form "t-i".
        constexpr int threads = 4;
        constexpr int perThread = 50;
        std::vector<std::thread> workers;
        std::atomic_int succeeded{0};
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t, &succeeded] {
                for (int i = 0; i < perThread; ++i) {
                    auto record = makeRecord<Gadget>(QStringLiteral("%1-%2").arg(t).arg(i));
                    // Only the first save of each record, its insert, is counted. The update after
                    // it is not checked.
                    if (record->save() == SaveResult::Succeeded)
                        ++succeeded;
                    record->setCount(i);
                    record->save();
                    (void)record->title(); // reads race with the queue's writes
                }
            });
        }
        for (auto &worker : workers)
            worker.join();
        // All 200 inserts must succeed, and 200 rows must be in the table.
        QCOMPARE(succeeded.load(), threads * perThread);
        QCOMPARE(rowCount(QStringLiteral("Gadget")), threads * perThread);
    }

    void closeIsIdempotentAndBlocksAreSkippedWhenClosed()
    {
        // A second close on a store that is already closed must have no effect.
        RecordStore::close();
        RecordStore::close();
        QVERIFY(!RecordStore::isOpen());
        bool ran = false;
        // The block is skipped while the store is closed. Lookups and scalar reads answer with
        // nothing rather than failing.
        RecordStore::inDatabase([&](Database &) { ran = true; });
        QVERIFY(!ran);
        QVERIFY(!RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("1")));
        QVERIFY(!RecordStore::scalar(QStringLiteral("SELECT 1")).isValid());
    }

#ifdef __GLIBC__
    // A record the caches let go leaves its memory to the identity map's entry until that entry
    // is swept; memory pressure sweeps at once, so the warning gives back what they took.
    void memoryPressureGivesBackReleasedRecords()
    {
        // 20000 records times sizeof(Gadget) gives the bytes the sweep must give back.
        constexpr int kRecords = 20000;
        {
            // The vector plays the caches that hold the records. It goes out of scope at the end
            // of this scope.
            std::vector<std::shared_ptr<Gadget>> cached;
            cached.reserve(kRecords);
            // One transaction holds all 20000 inserts.
            RecordStore::inDatabase([&](Database &db) {
                QVERIFY(db.beginTransaction());
                for (int i = 0; i < kRecords; ++i) {
                    auto record = makeRecord<Gadget>(QString::number(i));
                    QCOMPARE(record->save(), SaveResult::Succeeded);
                    cached.push_back(std::move(record));
                }
                QVERIFY(db.commit());
            });
            test::spin(); // the change notices hold their records until delivered
        }
        // uordblks from glibc's mallinfo2 is the number of bytes allocated and in use, taken
        // before and after the purge.
        const size_t before = mallinfo2().uordblks;
        MemoryPressure::purgeAll();
        // The empty block is run only so that the sweep has finished before the second
        // measurement.
        RecordStore::inDatabase([](Database &) {}); // the sweep has run on the queue
        const size_t after = mallinfo2().uordblks;
        // At least half the records' own size must come back. For example, with a 100-byte Gadget,
        // released is 2000000 and the drop must be 1000000 bytes or more.
        const size_t released = kRecords * sizeof(Gadget);
        QVERIFY2(
            after + released / 2 <= before,
            qPrintable(QStringLiteral("%1 bytes in use before, %2 after").arg(before).arg(after)));
        // After the sweep a record is still found by loading its row again.
        QCOMPARE(RecordStore::instanceWithPrimaryKey<Gadget>(QStringLiteral("7"))->identifier(),
                 QStringLiteral("7"));
    }
#endif

private:
    // Optional, so that each test creates its own temporary home in init and destroys it in
    // cleanup.
    std::optional<test::TempHome> m_home;
    // The database file path inside the current home, set in init.
    QString m_path;
};

// Runs the tests with Qt's standard test main, which creates an application object.
QTEST_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
