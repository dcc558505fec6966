/*
 * Tests how StorageService creates, upgrades and opens the SQLite database file, and how it
 * refuses files it cannot use. init() gives each test and data row a fresh TempHome and captures
 * the system log. cleanup() closes the service, drops any schema image, resets the clean-end flag
 * and removes the home. A typical test opens through StorageService, closes it, and then inspects
 * or alters the file with Inspector. Inspector opens and closes its own RecordStore connection for
 * each query, so the service is closed first. Other tests copy a schema image into place, or begin
 * the open early through beginOpening() and check that the later open() takes it over.
 */
#include "Platform/Core/Logging.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Storage/SchemaImage.h"
#include "Services/Storage/StorageService.h"
#include "Support/DiskFaults.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>

using namespace pt;

namespace {

// Schema version 1 as SQLite keeps it in sqlite_master, in creation order. Written out here on
// purpose: it is the test's own copy, so a changed statement in the service shows up.
const QStringList &goldenSchema()
{
    // Listed in sqlite_master rowid order: 15 tables and 13 indexes, with the serverUpdatedAt
    // index last because it is created after all the others. The automatic indexes SQLite makes
    // for the primary keys and the PlaylistTrack UNIQUE constraint are not listed, because
    // Inspector::schema() leaves out names beginning "sqlite_".
    static const QStringList schema = {
        "table Account CREATE TABLE Account (identifier TEXT PRIMARY KEY, account TEXT NOT NULL, "
        "encryptedAuthenticationToken BLOB NULL, customerIdentifier TEXT NOT NULL, firstName TEXT "
        "NULL, middleName TEXT NULL, lastName TEXT NULL, dob REAL NULL, city TEXT NULL, state TEXT "
        "NULL, postCode TEXT NULL, country TEXT NULL, gender TEXT NULL, email TEXT NULL, photoURL "
        "TEXT NULL, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL, serverCreatedAt TEXT NOT "
        "NULL, serverUpdatedAt TEXT NOT NULL)",
        "index account_customerIdentifer CREATE UNIQUE INDEX account_customerIdentifer ON Account "
        "(account, customerIdentifier)",
        "table Subscription CREATE TABLE Subscription (identifier TEXT PRIMARY KEY, status TEXT "
        "NOT NULL, expiry TEXT NOT NULL, serverTime TEXT NOT NULL, price INTEGER NOT NULL, "
        "currency TEXT, userPrice INTEGER NOT NULL, userCurrency TEXT, userCurrencySymbol TEXT, "
        "pauseMonthsLeft INTEGER NOT NULL, createdAt TEXT NOT NULL)",
        "table SubscriptionCheck CREATE TABLE SubscriptionCheck (identifier TEXT PRIMARY KEY, time "
        "TEXT NOT NULL, result TEXT NOT NULL)",
        "index subscriptioncheck_time CREATE INDEX subscriptioncheck_time ON SubscriptionCheck "
        "(time)",
        "table SubscriptionNotice CREATE TABLE SubscriptionNotice (identifier TEXT PRIMARY KEY, "
        "time TEXT NOT NULL, type TEXT NOT NULL)",
        "index subscriptionnotice_time CREATE INDEX subscriptionnotice_time ON SubscriptionNotice "
        "(time)",
        "table Program CREATE TABLE Program (identifier TEXT PRIMARY KEY, ordinal INTEGER NOT "
        "NULL, name TEXT NOT NULL, masterTemplate TEXT NOT NULL, templateKey TEXT NOT NULL, "
        "customerTemplateIdentifier TEXT NOT NULL, unlockTitle TEXT, unlockBody TEXT, "
        "unlockArtwork TEXT, unlockVideo TEXT)",
        "table EssentialsClassSummary CREATE TABLE EssentialsClassSummary (identifier TEXT PRIMARY "
        "KEY, title TEXT NOT NULL, releaseDate TEXT NOT NULL, artworkURL TEXT, programIdentifier "
        "TEXT NOT NULL, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL, serverCreatedAt TEXT NOT "
        "NULL, serverUpdatedAt TEXT NOT NULL)",
        "index essentials_class_summary_releasedate CREATE INDEX "
        "essentials_class_summary_releasedate ON EssentialsClassSummary (releaseDate)",
        "index essentials_class_summary_programIdentifier CREATE INDEX "
        "essentials_class_summary_programIdentifier ON EssentialsClassSummary (programIdentifier)",
        "table EssentialsClass CREATE TABLE EssentialsClass (identifier TEXT PRIMARY KEY, complete "
        "BOOL NOT NULL, title TEXT NOT NULL, status TEXT NOT NULL, releaseDate TEXT NOT NULL, "
        "programIdentifier TEXT NOT NULL, playlistIdentifier TEXT, playlistMode TEXT, "
        "totalTimeSeconds INTEGER NOT NULL, artworkURL TEXT, createdAt TEXT NOT NULL, updatedAt "
        "TEXT NOT NULL, serverCreatedAt TEXT NOT NULL, serverUpdatedAt TEXT NOT NULL)",
        "table EssentialsRoutine CREATE TABLE EssentialsRoutine (identifier TEXT PRIMARY KEY, "
        "classIdentifier TEXT NOT NULL, position INTEGER NOT NULL, title TEXT NOT NULL, "
        "longDescription TEXT, shortDescription TEXT, totalTimeSeconds INTEGER NOT NULL, videoURL "
        "TEXT, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)",
        "index EssentialsRoutine_classIdentifier CREATE INDEX EssentialsRoutine_classIdentifier ON "
        "EssentialsRoutine (classIdentifier)",
        "index EssentialsRoutine_classIdentifier_position CREATE INDEX "
        "EssentialsRoutine_classIdentifier_position ON EssentialsRoutine (classIdentifier, "
        "position)",
        "table EssentialsExercise CREATE TABLE EssentialsExercise (identifier TEXT PRIMARY KEY, "
        "classIdentifier TEXT NOT NULL, routineIdentifier TEXT NOT NULL, position INTEGER NOT "
        "NULL, shade TEXT, divider INTEGER NOT NULL, createdAt TEXT NOT NULL, updatedAt TEXT NOT "
        "NULL)",
        "index EssentialsExercise_routineIdentifier CREATE INDEX "
        "EssentialsExercise_routineIdentifier ON EssentialsExercise (routineIdentifier)",
        "index EssentialsExercise_routineIdentifier_position CREATE INDEX "
        "EssentialsExercise_routineIdentifier_position ON EssentialsExercise (routineIdentifier, "
        "position)",
        "table EssentialsExerciseColumn CREATE TABLE EssentialsExerciseColumn (identifier TEXT "
        "PRIMARY KEY, exerciseIdentifier TEXT NOT NULL, position INTEGER NOT NULL, value TEXT, "
        "createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)",
        "index EssentialsExerciseColumn_exerciseIdentifier CREATE INDEX "
        "EssentialsExerciseColumn_exerciseIdentifier ON EssentialsExerciseColumn "
        "(exerciseIdentifier)",
        "table EssentialsGuide CREATE TABLE EssentialsGuide (identifier TEXT PRIMARY KEY, title "
        "TEXT, body TEXT, artworkURL TEXT, videoURL TEXT, createdAt TEXT NOT NULL, updatedAt TEXT "
        "NOT NULL)",
        "table Playlist CREATE TABLE Playlist (identifier TEXT PRIMARY KEY, title TEXT, mode TEXT "
        "NOT NULL, artworkURL TEXT, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)",
        "table PlaylistTrack CREATE TABLE PlaylistTrack (pk TEXT PRIMARY KEY, playlistIdentifier "
        "TEXT NOT NULL, trackIdentifier TEXT NOT NULL, position INTEGER NOT NULL, createdAt TEXT "
        "NOT NULL, updatedAt TEXT NOT NULL, UNIQUE (playlistIdentifier, trackIdentifier, "
        "position))",
        "index playlisttrack_playlistIdentifier CREATE INDEX playlisttrack_playlistIdentifier ON "
        "PlaylistTrack (playlistIdentifier, position)",
        "index playlisttrack_trackIdentifier CREATE INDEX playlisttrack_trackIdentifier ON "
        "PlaylistTrack (trackIdentifier)",
        "table Track CREATE TABLE Track (identifier TEXT PRIMARY KEY, title TEXT, artist TEXT, "
        "durationSeconds INTEGER NOT NULL, bpm INTEGER NOT NULL, playCount INTEGER NOT NULL, "
        "likesCount INTEGER NOT NULL, genre TEXT, category TEXT, audioURL TEXT, bytes INTEGER NOT "
        "NULL DEFAULT 0, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)",
        "table Download CREATE TABLE Download (identifier TEXT PRIMARY KEY, url TEXT NOT NULL, "
        "session TEXT NOT NULL, bytes INTEGER NOT NULL DEFAULT 0, error INTEGER NOT NULL, "
        "errorCode INTEGER NOT NULL, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)",
        "index essentials_class_summary_serverUpdatedAt CREATE INDEX "
        "essentials_class_summary_serverUpdatedAt ON EssentialsClassSummary (serverUpdatedAt)",
    };
    return schema;
}

// One EssentialsClassSummary row with identifier '7' and serverUpdatedAt '2015-02-01T00:00:00Z'.
// The damage test inserts it as it stands and again with '7' replaced by '8'.
const QString kSummaryRow = QStringLiteral(
    "INSERT INTO EssentialsClassSummary (identifier, title, releaseDate, programIdentifier, "
    "createdAt, updatedAt, serverCreatedAt, serverUpdatedAt) VALUES ('7', 'Power 7', "
    "'2015-01-01T00:00:00Z', '11', 'c', 'u', '2015-01-01T00:00:00Z', '2015-02-01T00:00:00Z')");

// Reads the file with a connection of its own, outside the record layer.
class Inspector
{
public:
    // Holds only the path; no connection stays open between calls.
    explicit Inspector(const QString &path) : m_path(path) {}

    QStringList schema() const
    {
        // Ordering by rowid gives the order in which the entries were created, which is the order
        // goldenSchema() is written in.
        return strings(QStringLiteral("SELECT type || ' ' || name || ' ' || sql FROM sqlite_master "
                                      "WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    }
    int count(const QString &type) const
    {
        // The type is bound as a parameter, for example "table" or "index"; a failed bind leaves
        // the list empty, and value(0).toInt() then gives 0.
        return strings(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = ? AND "
                                      "name NOT LIKE 'sqlite_%'"),
                       {type})
            .value(0)
            .toInt();
    }
    int userVersion() const
    {
        // SQLite's user_version header field, which the service uses as its schema version; a file
        // that has never been given one reads 0.
        return strings(QStringLiteral("PRAGMA user_version")).value(0).toInt();
    }
    bool execute(const QString &sql) const
    {
        bool ok = false;
        // Returns false when the statement fails and also when the QVERIFY in withDatabase stops
        // before the block runs.
        withDatabase([&](Database &db) { ok = db.execute(sql); });
        return ok;
    }
    // SQLite's plan for a query, one step a line.
    QString queryPlan(const QString &sql) const
    {
        QStringList steps;
        withDatabase([&](Database &db) {
            // SQLite returns one row per plan step, with the text describing the step in the
            // fourth column, index 3.
            SqlStatement statement = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            while (statement.step() == SqlStatement::Step::Row)
                steps.append(statement.value(3).toString());
        });
        return steps.join(QLatin1Char('\n'));
    }
    QStringList strings(const QString &sql, const QVariantList &arguments = {}) const
    {
        QStringList values;
        withDatabase([&](Database &db) {
            SqlStatement statement = db.prepare(sql);
            // A bind failure leaves the list empty rather than stepping an unbound statement.
            if (!statement.bind(arguments))
                return;
            // Only the first column of each row is kept.
            while (statement.step() == SqlStatement::Step::Row)
                values.append(statement.value(0).toString());
        });
        return values;
    }

private:
    // Each call opens, runs and closes a connection through the same RecordStore the service uses,
    // which is why the tests close the service before inspecting. A failed QVERIFY returns from
    // this function only, so the block is skipped and the caller sees its default result.
    void withDatabase(const std::function<void(Database &)> &block) const
    {
        QVERIFY(RecordStore::open(m_path));
        RecordStore::inDatabase(block);
        RecordStore::close();
    }

    QString m_path;
};

// A file that cannot be opened gives an empty array, the same as an empty file, so a comparison
// cannot tell those two apart.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates, so a shorter write replaces a longer file completely; the comparison catches a short
// write.
void writeContents(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The settings a connection reads from the file or starts with, as SQLite states them.
QStringList settingsOf(const Inspector &inspector)
{
    // freelist_count and page_count are included with the layout settings, so two files compare
    // equal only when their page structure matches as well. Each entry reads like
    // "user_version=1".
    QStringList settings;
    for (const char *pragma : {"page_size", "encoding", "auto_vacuum", "journal_mode",
                               "synchronous", "user_version", "application_id", "freelist_count",
                               "page_count"}) {
        settings.append(QString::fromLatin1(pragma) + QLatin1Char('=') +
                        inspector.strings(QStringLiteral("PRAGMA ") + QLatin1String(pragma))
                            .value(0));
    }
    return settings;
}

} // namespace

class TestDatabaseSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The emplace replaces any earlier home, so each test function and each data row starts from
    // an empty documents folder.
    void init()
    {
        m_home.emplace();
        m_logLines.clear();
        // Keeps every log line so a test can check which lines an open writes, and how many.
        SystemLog::setCapture([this](const QString &line) { m_logLines.append(line); });
    }
    void cleanup()
    {
        // Closing comes first so that no connection holds the file when the temporary home is
        // removed below.
        StorageService::close();
        // The schema image and the clean-end flag are reset so the next test creates its file by
        // statements and starts from the after-a-crash case.
        StorageService::useSchemaImage({});
        StorageService::setLastRunEndedCleanly(false);
        SystemLog::setCapture({});
        m_home.reset();
    }

    void newInstallationGetsSchemaVersion1()
    {
        // On an empty home the open is expected to create the file, which the checks below compare
        // with the golden schema.
        QVERIFY(StorageService().open());
        const QString path = m_home->documents() + QStringLiteral("/pulsetide.sqlite3");
        QCOMPARE(StorageService::databasePath(), path);
        // The open is expected to log the full database path.
        QVERIFY(m_logLines.contains(QStringLiteral("DB path: ") + path));
        StorageService::close();

        const Inspector inspector(path);
        QCOMPARE(inspector.schema(), goldenSchema());
        // 15 tables and 13 indexes, matching the entries in goldenSchema().
        QCOMPARE(inspector.count(QStringLiteral("table")), 15);
        QCOMPARE(inspector.count(QStringLiteral("index")), 13);
        QCOMPARE(inspector.userVersion(), 1);
    }

    void secondOpenRunsNothingAndKeepsRows()
    {
        QVERIFY(StorageService().open());
        StorageService::close();
        const Inspector inspector(StorageService::databasePath());
        // A row written outside the service must still be there after the reopens below, which
        // shows that the second open did not rebuild anything.
        QVERIFY(inspector.execute(QStringLiteral(
            "INSERT INTO Program (identifier, ordinal, name, masterTemplate, templateKey, "
            "customerTemplateIdentifier) VALUES ('1', 0, 'Core', 'ESSENTIALS', 'k', '2')")));
        // A statement run again would recreate this table (or fail on the ones still there).
        QVERIFY(inspector.execute(QStringLiteral("DROP TABLE Download")));

        // Both opens find version 1 already stored; if either ran a CREATE TABLE, Download would
        // come back and the table count would be 15 instead of 14.
        QVERIFY(StorageService().open());
        QVERIFY(StorageService().open()); // opening again replaces the connection
        StorageService::close();
        QCOMPARE(inspector.strings(QStringLiteral("SELECT name FROM Program")),
                 QStringList{QStringLiteral("Core")});
        QCOMPARE(inspector.count(QStringLiteral("table")), 14);
        QCOMPARE(inspector.userVersion(), 1);
    }

    // A file made before the index came gets it on its next open, without a new version (so
    // older builds still open it) and with its rows as they were; SQLite answers the summary
    // sync's latest update time from it instead of scanning the table.
    void anExistingFileGainsTheAddedIndexWithItsRowsKept()
    {
        QVERIFY(StorageService().open());
        StorageService::close();
        const Inspector inspector(StorageService::databasePath());
        // Dropping the index gives a version 1 file as it was before the index existed; the
        // inserted row shows that the later open keeps data.
        QVERIFY(inspector.execute(
            QStringLiteral("DROP INDEX essentials_class_summary_serverUpdatedAt")));
        QVERIFY(inspector.execute(kSummaryRow));
        QCOMPARE(inspector.count(QStringLiteral("index")), 12);

        // The reopen is expected to create the missing index while user_version stays 1.
        QVERIFY(StorageService().open());
        StorageService::close();
        QCOMPARE(inspector.count(QStringLiteral("index")), 13);
        QCOMPARE(inspector.userVersion(), 1);
        QCOMPARE(inspector.strings(QStringLiteral("SELECT identifier || ' ' || serverUpdatedAt "
                                                  "FROM EssentialsClassSummary")),
                 QStringList{QStringLiteral("7 2015-02-01T00:00:00Z")});
        // max(serverUpdatedAt) is asked through EXPLAIN QUERY PLAN, and the plan must name the
        // index, which shows SQLite reads the maximum from it.
        const QString plan = inspector.queryPlan(
            QStringLiteral("SELECT max(serverUpdatedAt) FROM EssentialsClassSummary"));
        QVERIFY2(plan.contains(QLatin1String("essentials_class_summary_serverUpdatedAt")),
                 qPrintable(plan));
    }

    // The index only speeds a query up: a file where it cannot be made still opens.
    void anIndexThatCannotBeMadeLeavesTheOpenStanding()
    {
        QVERIFY(StorageService().open());
        StorageService::close();
        const Inspector inspector(StorageService::databasePath());
        // With the table gone, the index on EssentialsClassSummary(serverUpdatedAt) cannot be
        // created on the next open.
        QVERIFY(inspector.execute(QStringLiteral("DROP TABLE EssentialsClassSummary")));

        QVERIFY(StorageService().open());
        // The open still counts as a success, and the store is open; the table count of 14 shows
        // that the table was not recreated either.
        QVERIFY(RecordStore::isOpen());
        StorageService::close();
        QCOMPARE(inspector.count(QStringLiteral("table")), 14);
        QCOMPARE(inspector.userVersion(), 1);
    }

    void aFailingStatementLeavesNothingAndOpenFails()
    {
        // No open has happened yet, so execute() creates the file, which at this point holds only
        // the stray table.
        const Inspector inspector(StorageService::databasePath());
        // A stray table with a statement's name makes that CREATE TABLE fail midway.
        QVERIFY(inspector.execute(QStringLiteral("CREATE TABLE EssentialsClass (x)")));

        // Open is expected to fail with the store left closed and user_version still 0.
        QVERIFY(!StorageService().open());
        QVERIFY(!RecordStore::isOpen());
        QCOMPARE(inspector.userVersion(), 0);
        // The one table left is the stray one, and no indexes remain, so the statements that ran
        // before the failing one must have been rolled back with it.
        QCOMPARE(inspector.count(QStringLiteral("table")), 1); // the earlier tables rolled back
        QCOMPARE(inspector.count(QStringLiteral("index")), 0);

        // The next start tries again.
        QVERIFY(inspector.execute(QStringLiteral("DROP TABLE EssentialsClass")));
        // Once the stray table is removed, the same file opens and gets the full schema at version
        // 1.
        QVERIFY(StorageService().open());
        StorageService::close();
        QCOMPARE(inspector.count(QStringLiteral("table")), 15);
        QCOMPARE(inspector.userVersion(), 1);
    }

    void schemaStatementsStopAtTheFirstFailure()
    {
        const QString path = StorageService::databasePath();
        int position = -1;
        QList<int> failureCounts;
        int versionAfter = -1;
        // Calls the schema function directly inside an open callback that returns false, so the
        // open is refused whatever the statements do.
        const bool opened = RecordStore::open(path, [&](Database &db, int &version) {
            // The stray table is created before the transaction begins, so the rollback below does
            // not remove it and the twelfth statement is made to fail.
            if (!db.execute(QStringLiteral("CREATE TABLE EssentialsClass (x)")))
                return false;
            if (!db.beginTransaction())
                return false;
            position = StorageService::createSchemaV1SchemaVersionFailedAtCurrentPos(
                db, version, [&](int failed) {
                    failureCounts.append(failed);
                    db.rollback();
                });
            versionAfter = version;
            return false;
        });
        QVERIFY(!opened);
        // Zero-based: Account, its index, Subscription, SubscriptionCheck and its index,
        // SubscriptionNotice and its index, Program, EssentialsClassSummary and its two indexes
        // make eleven statements, so EssentialsClass is at position 11.
        QCOMPARE(position, 11); // the twelfth statement creates EssentialsClass
        QCOMPARE(failureCounts, QList<int>{1});
        // The failed run leaves the version parameter at 0.
        QCOMPARE(versionAfter, 0);

        // At version 1 nothing runs and the position is handed back.
        int untouched = -1;
        QVERIFY(RecordStore::open(path, [&](Database &db, int &) {
            int version = 1;
            // With the version already at 1 the function is expected to run no statement and to
            // hand back its last argument, the start position 3.
            untouched = StorageService::createSchemaV1SchemaVersionFailedAtCurrentPos(
                db, version, [](int) { QFAIL("nothing should run"); }, 3);
            return true;
        }));
        QCOMPARE(untouched, 3);
    }

    // A file that cannot be used as it is: opening refuses it, naming the cause, and leaves
    // its bytes and its folder as they were.
    void unusableFileIsRefusedUntouched_data()
    {
        // fault chooses the damage; begunAhead calls beginOpening() first; cause is text that the
        // error message must contain.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("begunAhead");
        QTest::addColumn<QString>("cause");
        QTest::newRow("a damaged page behind an intact header")
            << "damaged page" << false << "the database is damaged: ";
        QTest::newRow("a schema from a newer version")
            << "newer schema" << false
            << "it comes from a newer version of the application (schema version 2; this "
               "version knows up to 1)";
        QTest::newRow("a folder that takes no journal")
            << "read-only folder" << false << "is not writable, so no journal can be made there";
        // Start-up begins the open early; its own step reports the refusal.
        QTest::newRow("a damaged page, opened ahead")
            << "damaged page" << true << "the database is damaged: ";
        QTest::newRow("a schema from a newer version, opened ahead")
            << "newer schema" << true
            << "it comes from a newer version of the application (schema version 2; this "
               "version knows up to 1)";
    }
    void unusableFileIsRefusedUntouched()
    {
        QFETCH(QString, fault);
        QFETCH(bool, begunAhead);
        QFETCH(QString, cause);
        // A first open plus one inserted row gives a real database to damage, so the refusal is
        // not about a missing or empty file.
        QVERIFY(StorageService().open());
        bool inserted = false;
        RecordStore::inDatabase([&](Database &db) {
            inserted = db.execute(QStringLiteral(
                "INSERT INTO Program (identifier, ordinal, name, masterTemplate, templateKey, "
                "customerTemplateIdentifier) VALUES ('1', 0, 'Core', 'ESSENTIALS', 'k', '2')"));
        });
        QVERIFY(inserted);
        StorageService::close();
        const QString path = StorageService::databasePath();

        std::optional<test::ReadOnlyFolder> readOnly;
        if (fault == QLatin1String("read-only folder")) {
            // Makes the documents folder read-only, so SQLite cannot create a journal beside the
            // file; the helper reports whyNot() when this is not possible here, and the row is
            // skipped.
            readOnly.emplace(m_home->documents(), path);
            if (!readOnly->isReadOnly())
                QSKIP(qPrintable(readOnly->whyNot()));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (fault == QLatin1String("damaged page")) {
                // The second page (the first table's) scrambled; the header stays intact.
                QVERIFY(file.seek(4096));
                file.write(QByteArray(4096, char(0xa5)));
            } else {
                QVERIFY(file.seek(60)); // the user version, big-endian
                // Writes 2 into the four-byte user version, one more than the service knows, which
                // produces the "schema version 2" message.
                file.write(QByteArray::fromHex("00000002"));
            }
        }
        // The bytes and the folder listing, hidden entries included, are captured after the fault
        // so the checks below prove the refused open changed nothing and left no journal or other
        // file.
        const QByteArray before = contents(path);
        const QStringList folder =
            QDir(m_home->documents()).entryList(QDir::AllEntries | QDir::Hidden);

        if (begunAhead)
            StorageService::beginOpening();
        Error error;
        QVERIFY(!StorageService().open(&error));
        // The message must contain the row's cause, for example the part about the newer schema
        // version.
        QVERIFY2(error.message.contains(cause), qPrintable(error.message));
        QVERIFY(!RecordStore::isOpen());
        QCOMPARE(contents(path), before);
        QCOMPARE(QDir(m_home->documents()).entryList(QDir::AllEntries | QDir::Hidden), folder);
    }

    // Every page is read for damage only after a run that did not end cleanly. After a clean
    // end the open reads the header, the schema version and a write, and damage behind them is
    // met by the first statement that reads it: that statement fails, the damage notice says
    // why, and from then on nothing reaches the file, on its own or in a transaction.
    void damageBehindTheHeaderIsFoundByTheOpenOrTheFirstRead_data()
    {
        QTest::addColumn<bool>("lastRunEndedCleanly");
        QTest::addColumn<bool>("begunAhead");
        QTest::newRow("after a crash") << false << false;
        QTest::newRow("after a crash, opened ahead") << false << true;
        QTest::newRow("after a clean end") << true << false;
        QTest::newRow("after a clean end, opened ahead") << true << true;
    }
    void damageBehindTheHeaderIsFoundByTheOpenOrTheFirstRead()
    {
        QFETCH(bool, lastRunEndedCleanly);
        QFETCH(bool, begunAhead);
        // The damage below targets Program's root page, read from sqlite_master, so the header and
        // the schema stay readable.
        const QString path = StorageService::databasePath();
        QVERIFY(StorageService().open());
        StorageService::close();
        const Inspector inspector(path);
        QVERIFY(inspector.execute(QStringLiteral(
            "INSERT INTO Program (identifier, ordinal, name, masterTemplate, templateKey, "
            "customerTemplateIdentifier) VALUES ('1', 0, 'Core', 'ESSENTIALS', 'k', '2')")));
        const int programPage =
            inspector.strings(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"),
                              {QStringLiteral("Program")})
                .value(0)
                .toInt();
        // Requiring a page above 2 keeps page 1, which holds the header and sqlite_master, outside
        // the scrambled range.
        QVERIFY(programPage > 2);
        {
            // The table's page scrambled; the header and the schema stay intact.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Pages are numbered from 1, so root page n starts at (n - 1) * 4096; for example root
            // page 9 starts at 32768.
            QVERIFY(file.seek(qint64(programPage - 1) * 4096));
            file.write(QByteArray(4096, char(0xa5)));
        }
        const QByteArray before = contents(path);
        QStringList reasons;
        // Records every damage notice's reason; the observer stays registered until it goes out of
        // scope at the end of the test.
        const NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
            RecordStore::DamageNotification, [&reasons](const Notification &notification) {
                reasons.append(notification.userInfo.value(RecordStore::DamageReasonKey).toString());
            });

        // false stands for a crash, after which the open is expected to read every page and refuse
        // the file; true stands for a clean end, after which the open is expected to succeed.
        StorageService::setLastRunEndedCleanly(lastRunEndedCleanly);
        if (begunAhead)
            StorageService::beginOpening();
        Error error;
        const bool opened = StorageService().open(&error);
        QCOMPARE(opened, lastRunEndedCleanly);
        if (!opened) {
            QVERIFY2(error.message.startsWith(QLatin1String("the database is damaged: ")),
                     qPrintable(error.message));
            // A refused open must leave the file byte for byte as it was.
            QCOMPARE(contents(path), before);
            return;
        }
        // After a clean end the open does not read the damaged page, so no damage notice has been
        // sent yet.
        QVERIFY(reasons.isEmpty());

        bool read = true;
        bool inserted = true;
        bool committed = true;
        RecordStore::inDatabase([&](Database &db) {
            // This is the first statement to read the damaged page, so stepping it is expected to
            // fail.
            SqlStatement statement = db.prepare(QStringLiteral("SELECT name FROM Program"));
            read = statement.step() != SqlStatement::Step::Error;
            // After the failed read the insert is expected to fail, and so is the transaction
            // after it, even though neither reads Program, because nothing is expected to reach
            // the file any more.
            inserted = db.execute(kSummaryRow);
            committed = db.beginTransaction() &&
                        db.execute(QStringLiteral("DELETE FROM EssentialsClassSummary")) &&
                        db.execute(QString(kSummaryRow).replace(QLatin1String("'7'"),
                                                                QLatin1String("'8'"))) &&
                        db.commit();
            // Rolls back any transaction left open, so the connection is not left inside one when
            // the block returns.
            if (db.inTransaction())
                db.rollback();
        });
        QVERIFY(!read);
        QVERIFY(!inserted);
        QVERIFY(!committed);
        // QTRY waits, because the notice may arrive after the block returns; exactly one notice is
        // expected, although three statements failed.
        QTRY_COMPARE(reasons.size(), 1);
        QVERIFY2(reasons.first().startsWith(QLatin1String("the database is damaged: ")),
                 qPrintable(reasons.first()));
        StorageService::close();
        // Closing must not have written anything either: the file is compared with the bytes taken
        // after the damage.
        QCOMPARE(contents(path), before);
    }

    // Start-up begins opening the database before its turn comes: whatever runs on the database
    // queue meanwhile finds the schema built, the open in start-up's turn answers for it and
    // writes its line then, and a close in between leaves that open to start again.
    void anOpenBegunAheadServesTheOpenThatFollows_data()
    {
        QTest::addColumn<bool>("closedInBetween");
        QTest::newRow("taken over") << false;
        QTest::newRow("closed in between") << true;
    }
    void anOpenBegunAheadServesTheOpenThatFollows()
    {
        QFETCH(bool, closedInBetween);
        // Starts the open early; the inDatabase call below is expected to find user_version
        // already 1, so the schema is built before open() is called.
        StorageService::beginOpening();
        int version = -1;
        RecordStore::inDatabase([&](Database &db) { version = db.userVersion(); });
        QCOMPARE(version, 1);
        // No log line is written yet; the DB path line belongs to the open that follows.
        QVERIFY(m_logLines.isEmpty());
        if (closedInBetween) {
            // Closing here drops the early open, so the open() below has to start again from the
            // beginning.
            StorageService::close();
            QVERIFY(!RecordStore::isOpen());
        }

        QVERIFY(StorageService().open());
        // Exactly one log line in both rows: the early open writes none and the later open writes
        // the path once.
        QCOMPARE(m_logLines,
                 QStringList{QStringLiteral("DB path: ") + StorageService::databasePath()});
        QVERIFY(RecordStore::isOpen());
        StorageService::close();
        const Inspector inspector(StorageService::databasePath());
        QCOMPARE(inspector.schema(), goldenSchema());
        QCOMPARE(inspector.userVersion(), 1);
    }

    // A first start copies the schema image into place instead of running the statements: the
    // file is the one they make, byte for byte, with the same schema, version and settings.
    void theSchemaImageIsTheDatabaseTheStatementsMake()
    {
        const QString byStatements = m_home->documents() + QStringLiteral("/statements.sqlite3");
        // Builds a reference file by running the statements, for comparison with what the image
        // produces.
        QVERIFY(StorageService::createByStatements(byStatements));
        const NewDatabaseFile::DatabaseImage image = SchemaImage::image();
        // The image's bytes must equal the statement-built file exactly, and its size field must
        // agree with that length.
        QCOMPARE(image.bytes(), contents(byStatements));
        QCOMPARE(image.size, contents(byStatements).size());

        // From here on a first open copies this image into place instead of running the
        // statements.
        StorageService::useSchemaImage(image);
        QVERIFY(StorageService().open());
        StorageService::close();
        const QString path = StorageService::databasePath();
        QCOMPARE(contents(path), contents(byStatements));
        const Inspector copied(path);
        QCOMPARE(copied.schema(), goldenSchema());
        // Compares what each connection reports from its file, including page and free-list
        // counts, so the copy matches in layout as well as in schema.
        QCOMPARE(settingsOf(copied), settingsOf(Inspector(byStatements)));
        // The created file may be read and written by its owner only, with no permission for group
        // or others.
        QCOMPARE(QFileInfo(path).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
    }

    // What a first start stopped part-way leaves (a file created before anything was written,
    // a copy cut short, a half-written copy beside the database, a first open's journal) is a
    // fresh start the next time, never a database refused as damaged.
    void aFirstStartStoppedPartWayStartsAfresh_data()
    {
        // A byte count is taken from the start of the image; -1 writes no file at all.
        QTest::addColumn<int>("databaseBytes"); // -1: no file
        // Written as the database path plus ".new", next to the database.
        QTest::addColumn<int>("stagedBytes");   // -1: no copy beside it
        QTest::addColumn<bool>("journalBeside");
        QTest::addColumn<bool>("begunAhead");
        QTest::newRow("nothing yet") << -1 << -1 << false << false;
        QTest::newRow("nothing yet, opened ahead") << -1 << -1 << false << true;
        QTest::newRow("an empty file") << 0 << -1 << false << false;
        QTest::newRow("a copy cut after its first page") << 4096 << -1 << false << false;
        QTest::newRow("a copy cut mid-page") << 10000 << -1 << false << true;
        QTest::newRow("a half-written copy beside it") << -1 << 60000 << false << false;
        QTest::newRow("an empty file and a half-written copy") << 0 << 4096 << false << true;
        QTest::newRow("an empty file and a first open's journal") << 0 << -1 << true << false;
    }
    void aFirstStartStoppedPartWayStartsAfresh()
    {
        QFETCH(int, databaseBytes);
        QFETCH(int, stagedBytes);
        QFETCH(bool, journalBeside);
        QFETCH(bool, begunAhead);
        const NewDatabaseFile::DatabaseImage image = SchemaImage::image();
        const QByteArray imageBytes = image.bytes();
        const QString path = StorageService::databasePath();
        QVERIFY(QDir().mkpath(m_home->documents()));
        // left() keeps the first bytes of the image, so 4096 gives exactly its first page and
        // 10000 stops part-way through the third page.
        if (databaseBytes >= 0)
            writeContents(path, imageBytes.left(databaseBytes));
        if (stagedBytes >= 0)
            writeContents(path + QStringLiteral(".new"), imageBytes.left(stagedBytes));
        if (journalBeside) {
            // A journal's header as SQLite begins one, and nothing after it.
            writeContents(path + QStringLiteral("-journal"), QByteArray(512, '\0'));
        }

        StorageService::useSchemaImage(image);
        if (begunAhead)
            StorageService::beginOpening();
        pt::Error error;
        // Every row must open; on failure the message is printed to show why.
        QVERIFY2(StorageService().open(&error), qPrintable(error.message));
        StorageService::close();
        // Having the full image size shows the leftovers were replaced by a whole copy.
        QCOMPARE(contents(path).size(), imageBytes.size());
        // The copy beside the database must be gone once the open has finished.
        QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
        const Inspector inspector(path);
        QCOMPARE(inspector.schema(), goldenSchema());
        QCOMPARE(inspector.userVersion(), 1);
    }

    // The image stands in only for a database that is not there: one with the member's data,
    // or one too damaged to read, is opened (or refused) as it is.
    void anExistingDatabaseIsNeverReplacedByTheImage_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("the member's database") << false;
        QTest::newRow("a damaged database") << true;
    }
    void anExistingDatabaseIsNeverReplacedByTheImage()
    {
        QFETCH(bool, damaged);
        const QString path = StorageService::databasePath();
        QVERIFY(StorageService().open());
        StorageService::close();
        // The added row makes the file differ from the image, so a replacement would lose it and
        // the check below would see that.
        QVERIFY(Inspector(path).execute(QStringLiteral(
            "INSERT INTO Program (identifier, ordinal, name, masterTemplate, templateKey, "
            "customerTemplateIdentifier) VALUES ('1', 0, 'Core', 'ESSENTIALS', 'k', '2')")));
        QByteArray before = contents(path);
        if (damaged) {
            // Shorter than the image, and not a copy of it: a database cut short.
            before = before.left(3 * 4096);
            writeContents(path, before);
        }

        StorageService::useSchemaImage(SchemaImage::image());
        const bool opened = StorageService().open();
        StorageService::close();
        // The damaged file is expected to be refused and left exactly as written; the intact one
        // opens with its row still there.
        QCOMPARE(opened, !damaged);
        if (damaged) {
            QCOMPARE(contents(path), before);
        } else {
            QCOMPARE(Inspector(path).strings(QStringLiteral("SELECT name FROM Program")),
                     QStringList{QStringLiteral("Core")});
        }
    }

    // Only a file the image has just made is opened without the checks for damage and for a
    // folder that takes no journal: whatever was there before (even what looks like a copy) is
    // checked as ever.
    void onlyTheImageJustPutInPlaceCountsAsInstalled_data()
    {
        // before names what is at the path beforehand; installed is whether installIfNew is
        // expected to put the image there.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("installed");
        QTest::newRow("no file") << "none" << true;
        QTest::newRow("an empty file") << "empty" << true;
        QTest::newRow("a copy cut short") << "cut" << true;
        QTest::newRow("a whole copy") << "whole" << false;
        QTest::newRow("the member's database") << "member" << false;
        QTest::newRow("a shorter file that is no copy") << "foreign" << false;
        QTest::newRow("a link to a copy cut short") << "link" << false;
        QTest::newRow("an empty file with a journal") << "journal" << false;
    }
    void onlyTheImageJustPutInPlaceCountsAsInstalled()
    {
        QFETCH(QString, before);
        QFETCH(bool, installed);
        const NewDatabaseFile::DatabaseImage image = SchemaImage::image();
        const QByteArray imageBytes = image.bytes();
        const QString path = StorageService::databasePath();
        QVERIFY(QDir().mkpath(m_home->documents()));
        if (before == QLatin1String("empty") || before == QLatin1String("journal"))
            writeContents(path, {});
        if (before == QLatin1String("journal"))
            writeContents(path + QStringLiteral("-journal"), QByteArray(512, '\0'));
        if (before == QLatin1String("cut"))
            writeContents(path, imageBytes.left(8192));
        // A complete copy already counts as a database, so it is left as it is and not counted as
        // just installed.
        if (before == QLatin1String("whole"))
            writeContents(path, imageBytes);
        // The image with 4096 extra bytes appended stands for a member's database that has grown
        // past the image.
        if (before == QLatin1String("member"))
            writeContents(path, imageBytes + QByteArray(4096, 'x'));
        // Eight kilobytes of one repeated byte: the same length as the cut copy, but not a prefix
        // of the image.
        if (before == QLatin1String("foreign"))
            writeContents(path, QByteArray(8192, 'x'));
        if (before == QLatin1String("link")) {
            const QString target = m_home->documents() + QStringLiteral("/elsewhere");
            writeContents(target, imageBytes.left(8192));
            // The path is a link to a cut copy elsewhere; it is expected to be left in place, not
            // replaced with the image.
            QVERIFY(QFile::link(target, path));
        }

        // Called directly, without opening, to see only whether the image was put in place.
        const NewDatabaseFile::InstallOutcome outcome = NewDatabaseFile::installIfNew(path, image);
        // None of these cases may report a failure, whether or not the image is installed.
        QVERIFY2(!outcome.failure, qPrintable(outcome.failure.value_or(QString())));
        QCOMPARE(outcome.installed, installed);
        // When installed, the file must hold exactly the image's bytes.
        if (installed)
            QCOMPARE(contents(path), imageBytes);
    }

    void closeMayBeCalledMoreThanOnce()
    {
        QVERIFY(StorageService().open());
        StorageService::close();
        // A second close with nothing open is expected to do nothing and not fail.
        StorageService::close();
        QVERIFY(!RecordStore::isOpen());
    }

private:
    // Optional, so init() can create a fresh home for each test and cleanup() can remove it with
    // everything in it.
    std::optional<test::TempHome> m_home;
    // Cleared in init() and filled by the log capture the test installs.
    QStringList m_logLines;
};

// Creates a full Qt application object before running the tests.
QTEST_MAIN(TestDatabaseSchema)
#include "tst_databaseschema.moc"
