/*
 * Tests how records save and load dates: listed date fields go to SQLite as whole-second UTC text,
 * an unlisted date is stored as real seconds, an empty date is stored as NULL, and
 * createdAt/updatedAt are stamped on save. Each test opens a fresh store in a new temporary home
 * through init and closes it in cleanup. buildDatedSchema creates the three tables, and rawColumn
 * reads a column directly so the stored form can be checked. Several tests close and reopen the
 * store so that the values they check come from the database file, not from a record already in
 * memory.
 */
#include "DatedRecords.h"
#include "Platform/Core/Iso8601.h"
#include "Platform/Storage/RecordStore.h"
#include "PlatformStorage/SaveResultPrinting.h"
#include "Services/Storage/ModelHelper.h"
#include "Support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>
#include <optional>

using namespace pt;

namespace {

// Schema callback for RecordStore::open. It returns true untouched when version is already 1 or
// more. Otherwise it sets version to 1 and creates the three tables; the && chain stops at the
// first failing CREATE and returns false.
bool buildDatedSchema(Database &db, int &version)
{
    if (version >= 1)
        return true;
    version = 1;
    return db.execute(QStringLiteral(
               "CREATE TABLE DatedThing (identifier TEXT PRIMARY KEY, title TEXT, seenAt REAL, "
               "createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)")) &&
           db.execute(QStringLiteral(
               "CREATE TABLE ReleasedThing (identifier TEXT PRIMARY KEY, releaseDate TEXT, "
               "createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)")) &&
           db.execute(QStringLiteral("CREATE TABLE RestampedThing (identifier TEXT PRIMARY KEY, "
                                     "createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)"));
}

// SQLite storage class name from typeof(), such as "text", "real" or "null", plus the column value
// read as text.
struct Raw
{
    QString type;
    QString text;
};

// Reads only the first row and bypasses the record layer. If the table has no row, it returns a
// default-constructed Raw. Both names are double-quoted as SQL identifiers.
Raw rawColumn(const QString &table, const QString &column)
{
    Raw raw;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(
            QStringLiteral("SELECT typeof(\"%1\"), \"%1\" FROM \"%2\"").arg(column, table));
        if (statement.step() == SqlStatement::Step::Row)
            raw = Raw{statement.value(0).toString(), statement.value(1).toString()};
    });
    return raw;
}

// Parses ISO text with any offset and converts it to UTC; "2015-03-01T13:34:56+01:00" becomes
// 12:34:56 UTC.
QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

} // namespace

class TestPTBaseRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new temporary home per test means each test opens a new database file, so rows never carry
    // over between tests.
    void init()
    {
        m_home.emplace();
        m_path = m_home->documents() + QStringLiteral("/dated.sqlite3");
        QVERIFY(RecordStore::open(m_path, buildDatedSchema));
    }
    // The store is closed first so it no longer holds the file when the temporary home is reset.
    void cleanup()
    {
        RecordStore::close();
        m_home.reset();
    }

    void listedDatesAreStoredAsText_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("pattern");

        // Matches second-precision UTC text ending in Z with no fraction, which is the form
        // expected for createdAt and updatedAt.
        const QString stamp = QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$");
        QTest::newRow("default list: createdAt") << "DatedThing"
                                                 << "createdAt"
                                                 << "text" << stamp;
        QTest::newRow("default list: updatedAt") << "DatedThing"
                                                 << "updatedAt"
                                                 << "text" << stamp;
        // seenAt is not a listed date, so it is stored as real seconds since 1970:
        // 2015-03-01T12:34:56Z is 1425168000 for midnight plus 45296, giving 1425213296. The
        // optional ".0" accepts either text form of the real.
        QTest::newRow("unlisted date as seconds") << "DatedThing"
                                                  << "seenAt"
                                                  << "real"
                                                  << "^1425213296(\\.0)?$";
        // ReleasedThing lists releaseDate itself and still stores createdAt as text.
        QTest::newRow("own list: releaseDate") << "ReleasedThing"
                                               << "releaseDate"
                                               << "text"
                                               << "^2015-03-01T12:34:56Z$";
        QTest::newRow("own list: createdAt") << "ReleasedThing"
                                             << "createdAt"
                                             << "text" << stamp;
    }

    // Saves one row in each table so that whichever table a data row names has a row to read.
    void listedDatesAreStoredAsText()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, type);
        QFETCH(QString, pattern);

        // 13:34:56+01:00 is 12:34:56Z, the instant that the seenAt and releaseDate patterns
        // expect.
        const QDateTime instant = utc(QStringLiteral("2015-03-01T13:34:56+01:00"));
        auto dated = std::make_shared<DatedThing>();
        dated->setIdentifier(QStringLiteral("d"));
        dated->setSeenAt(instant);
        QCOMPARE(dated->save(), SaveResult::Succeeded);
        auto released = std::make_shared<ReleasedThing>();
        released->setIdentifier(QStringLiteral("r"));
        released->setReleaseDate(instant);
        QCOMPARE(released->save(), SaveResult::Succeeded);

        const Raw raw = rawColumn(table, column);
        QCOMPARE(raw.type, type);
        QVERIFY2(QRegularExpression(pattern).match(raw.text).hasMatch(), qPrintable(raw.text));
    }

    // Whatever form the date has in memory, its column holds its instant in UTC to the second,
    // saved new or changed.
    void aListedDateIsStoredAsItsUtcText_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");

        const QDateTime instant = utc(QStringLiteral("2015-03-01T12:34:56Z"));
        QTest::newRow("UTC") << instant << "2015-03-01T12:34:56Z";
        QTest::newRow("offset +01:00")
            << instant.toOffsetFromUtc(3600) << "2015-03-01T12:34:56Z";
        QTest::newRow("local time") << instant.toLocalTime() << "2015-03-01T12:34:56Z";
        // 789 ms is dropped, not rounded up, so the text stays at :56.
        QTest::newRow("a fraction") << instant.addMSecs(789) << "2015-03-01T12:34:56Z";
        // 23:59:59 minus 500 ms is 23:59:58.500, stored as 23:59:58. Before 1970 the cut goes to
        // the earlier second, not toward zero.
        QTest::newRow("before 1970")
            << utc(QStringLiteral("1969-12-31T23:59:59Z")).addMSecs(-500)
            << "1969-12-31T23:59:58Z";
    }

    // Checks the insert path, then the update path against dateTextForValue for the changed date.
    // A third save without any setter call must report NoChanges.
    void aListedDateIsStoredAsItsUtcText()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);

        auto released = std::make_shared<ReleasedThing>();
        released->setIdentifier(QStringLiteral("r"));
        released->setReleaseDate(date);
        QCOMPARE(released->save(), SaveResult::Succeeded);
        const Raw inserted = rawColumn(QStringLiteral("ReleasedThing"), QStringLiteral("releaseDate"));
        QCOMPARE(inserted.type, QStringLiteral("text"));
        QCOMPARE(inserted.text, text);

        released->setReleaseDate(date.addDays(1));
        QCOMPARE(released->save(), SaveResult::Succeeded);
        QCOMPARE(rawColumn(QStringLiteral("ReleasedThing"), QStringLiteral("releaseDate")).text,
                 PTBaseRecord::dateTextForValue(date.addDays(1)).toString());
        QCOMPARE(released->save(), SaveResult::NoChanges);
    }

    // A subclass whose hooks store a listed date their own way has it stored their way, and
    // read back through them.
    void hooksOfASubclassStoreItsListedDates()
    {
        auto restamped = std::make_shared<RestampedThing>();
        restamped->setIdentifier(QStringLiteral("s"));
        // On insert both stamps take one instant, so the hooks' createdAt text is updatedAt's text
        // with RestampedThing::prefix in front.
        QCOMPARE(restamped->save(), SaveResult::Succeeded);
        const QString created =
            rawColumn(QStringLiteral("RestampedThing"), QStringLiteral("createdAt")).text;
        const QString updated =
            rawColumn(QStringLiteral("RestampedThing"), QStringLiteral("updatedAt")).text;
        QCOMPARE(created, RestampedThing::prefix + updated);
        QCOMPARE(restamped->save(), SaveResult::NoChanges);

        const QDateTime stamped = restamped->createdAt();
        restamped.reset();
        // Reopening forces createdAt to be read back through the hooks. The loaded value must
        // equal the in-memory one and must not count as a change.
        RecordStore::close();
        QVERIFY(RecordStore::open(m_path, buildDatedSchema));
        restamped = RecordStore::instanceWithPrimaryKey<RestampedThing>(QStringLiteral("s"));
        QVERIFY(restamped);
        QCOMPARE(restamped->createdAt(), stamped);
        QCOMPARE(restamped->save(), SaveResult::NoChanges);
    }

    void anEmptyListedDateIsStoredAsNull()
    {
        auto released = std::make_shared<ReleasedThing>();
        released->setIdentifier(QStringLiteral("r"));
        // No release date was set, so the column holds NULL. A second save still finds nothing
        // changed.
        QCOMPARE(released->save(), SaveResult::Succeeded);
        QCOMPARE(rawColumn(QStringLiteral("ReleasedThing"), QStringLiteral("releaseDate")).type,
                 QStringLiteral("null"));
        QCOMPARE(released->save(), SaveResult::NoChanges);
    }

    void insertStampsOneInstantAndUpdateOnlyUpdatedAt()
    {
        // One second of slack covers truncation: a stamp taken at 12:00:00.700 is stored as
        // 12:00:00. That is earlier than a "before" of 12:00:00.200, but not earlier than
        // 11:59:59.200.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        auto dated = std::make_shared<DatedThing>();
        dated->setIdentifier(QStringLiteral("d"));
        QCOMPARE(dated->save(), SaveResult::Succeeded);
        QVERIFY(dated->createdAt() >= before);
        QCOMPARE(dated->updatedAt(), dated->createdAt());
        QCOMPARE(rawColumn(QStringLiteral("DatedThing"), QStringLiteral("updatedAt")).text,
                 rawColumn(QStringLiteral("DatedThing"), QStringLiteral("createdAt")).text);

        // Put both stamps in the past, then change a field: only updatedAt moves.
        const QDateTime past = utc(QStringLiteral("2001-01-01T00:00:00Z"));
        // Writes the stamps directly, then reopens so the loaded record holds the 2001 values
        // instead of the ones stamped in memory.
        RecordStore::inDatabase([](Database &db) {
            QVERIFY(db.execute(
                QStringLiteral("UPDATE DatedThing SET createdAt = ?, updatedAt = ?"),
                {QStringLiteral("2001-01-01T00:00:00Z"), QStringLiteral("2001-01-01T00:00:00Z")}));
        });
        dated.reset();
        RecordStore::close();
        QVERIFY(RecordStore::open(m_path, buildDatedSchema));
        dated = RecordStore::instanceWithPrimaryKey<DatedThing>(QStringLiteral("d"));
        QCOMPARE(dated->createdAt(), past);
        QCOMPARE(dated->save(), SaveResult::NoChanges);
        QCOMPARE(dated->updatedAt(), past); // no stamp without a change

        dated->setTitle(QStringLiteral("changed"));
        QCOMPARE(dated->save(), SaveResult::Succeeded);
        QCOMPARE(dated->createdAt(), past);
        QVERIFY(dated->updatedAt() >= before);
        QCOMPARE(rawColumn(QStringLiteral("DatedThing"), QStringLiteral("createdAt")).text,
                 QStringLiteral("2001-01-01T00:00:00Z"));
    }

    void storedTextReadsBackAsTheSameInstant_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("expected");

        // All three texts name this same instant through different offsets.
        const QDateTime instant = QDateTime(QDate(2015, 3, 1), QTime(12, 34, 56), Qt::UTC);
        QTest::newRow("UTC") << "2015-03-01T12:34:56Z" << instant;
        QTest::newRow("offset +01:00") << "2015-03-01T13:34:56+01:00" << instant;
        QTest::newRow("offset -05:30") << "2015-03-01T07:04:56-05:30" << instant;
        // Unparseable text loads as an invalid date; the record itself still loads.
        QTest::newRow("not a date") << "yesterday" << QDateTime();
    }

    void storedTextReadsBackAsTheSameInstant()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, expected);
        RecordStore::inDatabase([&](Database &db) {
            // The same text is written to releaseDate, createdAt and updatedAt alike.
            QVERIFY(db.execute(QStringLiteral("INSERT INTO ReleasedThing VALUES ('r', ?, ?, ?)"),
                               {stored, stored, stored}));
        });
        const auto released =
            RecordStore::instanceWithPrimaryKey<ReleasedThing>(QStringLiteral("r"));
        QVERIFY(released);
        // Validity is compared first; the instant is compared only when a valid one is expected.
        QCOMPARE(released->releaseDate().isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(released->releaseDate().toUTC(), expected);
    }

    void aFractionOfASecondIsNotStored()
    {
        auto released = std::make_shared<ReleasedThing>();
        released->setIdentifier(QStringLiteral("r"));
        released->setReleaseDate(utc(QStringLiteral("2015-03-01T12:34:56.789Z")));
        QCOMPARE(released->save(), SaveResult::Succeeded);
        // The fraction is already gone from the compared value, so an immediate re-save finds
        // nothing changed. After reopening, the date reads back as the whole second.
        QCOMPARE(released->save(), SaveResult::NoChanges);
        released.reset();
        RecordStore::close();
        QVERIFY(RecordStore::open(m_path, buildDatedSchema));
        QCOMPARE(
            RecordStore::instanceWithPrimaryKey<ReleasedThing>(QStringLiteral("r"))->releaseDate(),
            utc(QStringLiteral("2015-03-01T12:34:56Z")));
    }

    // The date text of every instant is its own, whatever was formatted just before it: the
    // texts of recent seconds are reused, across the start of 1970 and fractions too.
    void dateTextFollowsEveryInstant()
    {
        const QDateTime base = utc(QStringLiteral("1970-01-01T00:00:00Z"));
        // Millisecond offsets from 1970 that revisit and cross seconds: -1 is 23:59:59, -1001 is
        // 23:59:58, and 1425213296789 falls in 2015-03-01T12:34:56. The repeated 0, 1000 and 500,
        // each following another second, check that no earlier text is returned for a later
        // instant.
        const qint64 steps[] = {0, 500,      999,  1000, -1,   -500,          -1000,        -1001,
                                0, 86400000, 1000, 500,  -999, 1425213296789, 1425213297000};
        for (const qint64 msecs : steps) {
            const QDateTime date = base.addMSecs(msecs);
            QCOMPARE(PTBaseRecord::dateTextForValue(date).toString(), Iso8601::format(date));
        }
    }

    // Succeeded and NoChanges count as success; Refused and Failed do not.
    void successForSaveResult_data()
    {
        QTest::addColumn<SaveResult>("result");
        QTest::addColumn<bool>("success");
        QTest::newRow("succeeded") << SaveResult::Succeeded << true;
        QTest::newRow("no changes") << SaveResult::NoChanges << true;
        QTest::newRow("refused") << SaveResult::Refused << false;
        QTest::newRow("failed") << SaveResult::Failed << false;
    }

    void successForSaveResult()
    {
        QFETCH(SaveResult, result);
        QFETCH(bool, success);
        QCOMPARE(ModelHelper::successForSaveResult(result), success);
    }

private:
    // Kept optional so init can create and cleanup destroy a fresh temporary home for each test.
    std::optional<test::TempHome> m_home;
    // Kept so that tests can close the store and reopen the same file.
    QString m_path;
};

// QTEST_MAIN supplies main. The moc include is needed because this .cpp declares a Q_OBJECT class.
QTEST_MAIN(TestPTBaseRecord)
#include "tst_ptbaserecord.moc"
