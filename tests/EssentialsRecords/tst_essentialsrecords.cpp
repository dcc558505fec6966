/*
 * Exercises the essentials record types against the application's real database schema. Each test
 * slot gets a fresh database from init and cleanup. The helpers build records with fixed field
 * values so saved rows can be predicted. The tests check four things: how an exercise's shade is
 * stored as colour text and parsed back, and whether each column reads and stores the same as the
 * general meta-property path. They also check the derived key of exercise columns and the
 * whole-second ISO text of class dates. Finally they check what applyServerChanges copies and
 * keeps, and that records read back from the store carry no children.
 */
#include "EssentialsTestDatabase.h"
#include "Platform/Storage/RecordTable.h"
#include "Platform/Storage/SqlValue.h"
#include "PlatformStorage/SaveResultPrinting.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using pt::RecordStore;
using pt::SaveResult;

namespace {

// The time parts default to zero, so utc(2015, 2, 1) is midnight UTC; the milliseconds argument
// lets a test give a fraction that storage must drop.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// Uses the same title, release date, program and server stamps as detail, so the two date tables
// can be checked against the same expected text.
EssentialsClassSummaryPtr summary(const QString &id)
{
    auto record = RecordStore::make<EssentialsClassSummary>();
    record->setIdentifier(id);
    record->setTitle(QStringLiteral("Class ") + id);
    record->setReleaseDate(utc(2015, 3, 1, 8, 30));
    record->setProgramIdentifier(QStringLiteral("11"));
    record->setServerCreatedAt(utc(2015, 2, 1));
    record->setServerUpdatedAt(utc(2015, 2, 2));
    return record;
}

// Differs from summary only by also setting a status.
EssentialsClassPtr detail(const QString &id)
{
    auto record = RecordStore::make<EssentialsClass>();
    record->setIdentifier(id);
    record->setTitle(QStringLiteral("Class ") + id);
    record->setStatus(QStringLiteral("PUBLISHED"));
    record->setReleaseDate(utc(2015, 3, 1, 8, 30));
    record->setProgramIdentifier(QStringLiteral("11"));
    record->setServerCreatedAt(utc(2015, 2, 1));
    record->setServerUpdatedAt(utc(2015, 2, 2));
    return record;
}

// One column of a saved record: its property as the meta-property reads it and as the record
// layer reads it, the value the general path stores for it and what the row holds.
struct ColumnReading
{
    QString column;
    // The value from the gadget's meta-property; this is the reference the layer read must match.
    QVariant property;
    QVariant layerRead;
    // The value the general path would write: the record's serialization hook result, converted
    // with SqlValue::fromProperty unless the hook already returned a stored form.
    QVariant serialized;
    // Stays an invalid QVariant when the bind fails or no row has the key.
    QVariant stored;
};

// Returns an empty list when no table description loads for the record's meta object, which the
// caller treats as a failure. For each column it reads the property in three ways and then selects
// the stored value using the record's key.
QList<ColumnReading> readColumns(const pt::RecordPtr &record)
{
    QList<ColumnReading> readings;
    RecordStore::inDatabase([&](pt::Database &db) {
        const auto table = pt::RecordTable::load(db, *record->recordMetaObject());
        if (!table)
            return;
        // The first meta-property is taken as the key, and the WHERE clause uses the first column,
        // so the two must correspond.
        const QVariant key = table->metaProperties.first().readOnGadget(record.get());
        for (qsizetype i = 0; i < table->columns.size(); ++i) {
            const QString &column = table->columns.at(i);
            ColumnReading reading{column,
                                  table->metaProperties.at(i).readOnGadget(record.get()),
                                  table->readColumn(*record, i),
                                  {},
                                  {}};
            const QVariant hooked = record->serializedDatabaseRepresentationOfValueForPropertyNamed(
                reading.property, column);
            reading.serialized =
                pt::SqlValue::isStoredForm(hooked) ? hooked : pt::SqlValue::fromProperty(hooked);
            pt::SqlStatement statement =
                db.prepare(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?")
                               .arg(column, table->name, table->columns.first()));
            // The read is done inside the same inDatabase call, so it sees the row that the
            // earlier save wrote.
            if (statement.bind({key}) && statement.step() == pt::SqlStatement::Step::Row)
                reading.stored = statement.value(0);
            readings.append(reading);
        }
    });
    return readings;
}

// Every exercise gets class "1" and routine "10". Pass an invalid QColor to save no shade.
EssentialsExercisePtr exercise(const QString &id, const QColor &shade)
{
    auto record = RecordStore::make<EssentialsExercise>();
    record->setIdentifier(id);
    record->setClassIdentifier(QStringLiteral("1"));
    record->setRoutineIdentifier(QStringLiteral("10"));
    record->setShade(shade);
    return record;
}

} // namespace

class TestEssentialsRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test function starts with a fresh database in a new data home. If opening fails,
        // the test stops here instead of running against no store.
        m_db.emplace();
        QVERIFY(m_db->isOpen());
    }
    // Destroying the database object closes storage, so the next init begins from scratch.
    void cleanup() { m_db.reset(); }

    void shadeIsStoredAsCssTextAndReadBack_data()
    {
        QTest::addColumn<QColor>("shade");
        QTest::addColumn<QString>("stored"); // null: NULL
        // Opaque colours are stored as six hex digits. When alpha is not 255 it is put in front:
        // alpha 128 is 0x80, so (255, 128, 0, 128) becomes "#80ff8000".
        QTest::newRow("opaque") << QColor(255, 128, 0) << QStringLiteral("#ff8000");
        QTest::newRow("alpha 128") << QColor(255, 128, 0, 128) << QStringLiteral("#80ff8000");
        // Alpha 0 still gets eight digits, so transparent black does not collapse into "#000000".
        QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << QStringLiteral("#00000000");
        QTest::newRow("no shade") << QColor() << QString();
    }
    void shadeIsStoredAsCssTextAndReadBack()
    {
        QFETCH(QColor, shade);
        QFETCH(QString, stored);
        QCOMPARE(RecordStore::save(exercise(QStringLiteral("5"), shade)), SaveResult::Succeeded);
        const auto text = EssentialsTestDatabase::rawText(
            QStringLiteral("EssentialsExercise"), QStringLiteral("shade"), QStringLiteral("5"));
        // An invalid shade must leave the column NULL, which rawText reports as no value.
        QCOMPARE(text.has_value(), !stored.isNull());
        if (text)
            QCOMPARE(*text, stored);

        // A fresh read goes through the conversion, not the live instance.
        RecordStore::close();
        QVERIFY(StorageService().open());
        const auto read =
            RecordStore::instanceWithPrimaryKey<EssentialsExercise>(QStringLiteral("5"));
        QVERIFY(read);
        QCOMPARE(read->shade().isValid(), shade.isValid());
        if (shade.isValid())
            QCOMPARE(read->shade().rgba(), shade.rgba());
    }

    void storedShadeTextIsReadByTheColourParser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("six digits") << "#3f3f3f" << QColor(63, 63, 63);
        // Without "#", eight digits are read as alpha then RGB: 0x80 is alpha 128, then ff, 00, 00
        // give red.
        QTest::newRow("eight digits are AARRGGBB") << "80ff0000" << QColor(255, 0, 0, 128);
        // Each of the three digits is doubled: f gives 255, 0 gives 0 and a gives 170.
        QTest::newRow("three digits") << "#f0a" << QColor(255, 0, 170);
        QTest::newRow("empty text is black") << "" << QColor(Qt::black);
        QTest::newRow("not a colour") << "blue" << QColor();
    }
    void storedShadeTextIsReadByTheColourParser()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        // The row is inserted with raw SQL so the shade text reaches the reader without going
        // through the record's own write conversion. Every other column gets a fixed valid value.
        QVERIFY(EssentialsTestDatabase::execute(
            QStringLiteral("INSERT INTO EssentialsExercise (identifier, classIdentifier, "
                           "routineIdentifier, position, shade, divider, createdAt, updatedAt) "
                           "VALUES ('9', '1', '10', 0, ?, 0, '2015-01-01T00:00:00Z', "
                           "'2015-01-01T00:00:00Z')"),
            {text}));
        const auto read =
            RecordStore::instanceWithPrimaryKey<EssentialsExercise>(QStringLiteral("9"));
        QVERIFY(read);
        QCOMPARE(read->shade().isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(read->shade().rgba(), expected.rgba());
    }

    // The layer reads the common column types straight into a value of the property's type;
    // every column of the sync's tables must read, and so store, exactly as the general
    // meta-property path would have it: same value, same type.
    void columnsReadAndStoreAsTheGeneralPathHasThem_data()
    {
        // Rows are passed as the base RecordPtr, so one test body covers every table the rows
        // touch.
        QTest::addColumn<pt::RecordPtr>("record");

        // Each row's record is built by a lambda that is called at once, so the row's setters can
        // run before the pointer is stored.
        QTest::newRow("exercise with shade and divider") << pt::RecordPtr([] {
            auto record = exercise(QStringLiteral("100"), QColor(QStringLiteral("#336699")));
            record->setPosition(7);
            record->setDivider(true);
            return record;
        }());
        QTest::newRow("exercise without shade")
            << pt::RecordPtr(exercise(QStringLiteral("101"), QColor()));
        QTest::newRow("exercise column") << pt::RecordPtr([] {
            auto record = RecordStore::make<EssentialsExerciseColumn>();
            record->setExerciseIdentifier(QStringLiteral("100"));
            record->setPosition(2);
            // Non-ASCII text makes sure the text column round-trips characters beyond Latin-1 byte
            // values unchanged.
            record->setValue(QStringLiteral("12 reps \u00e0 droite"));
            return record;
        }());
        QTest::newRow("exercise column without a value") << pt::RecordPtr([] {
            auto record = RecordStore::make<EssentialsExerciseColumn>();
            record->setExerciseIdentifier(QStringLiteral("100"));
            record->setPosition(0);
            return record;
        }());
        QTest::newRow("routine") << pt::RecordPtr([] {
            auto record = RecordStore::make<EssentialsRoutine>();
            record->setIdentifier(QStringLiteral("10"));
            record->setClassIdentifier(QStringLiteral("1"));
            // 1 << 40 is 1099511627776, which does not fit in 32 bits, so a narrowing read would
            // fail the comparison.
            record->setPosition(quint64(1) << 40);
            record->setTitle(QStringLiteral("Round 1"));
            record->setTotalTimeSeconds(300);
            // The space in the path means the URL's stored text form must come back as an equal
            // QUrl.
            record->setVideoURL(QUrl(QStringLiteral("https://cdn.pulsetide.test/v 1.mp4")));
            return record;
        }());
        QTest::newRow("routine without descriptions or video") << pt::RecordPtr([] {
            auto record = RecordStore::make<EssentialsRoutine>();
            record->setIdentifier(QStringLiteral("11"));
            record->setClassIdentifier(QStringLiteral("1"));
            record->setTitle(QStringLiteral("Round 2"));
            return record;
        }());
        QTest::newRow("guide") << pt::RecordPtr([] {
            auto record = RecordStore::make<EssentialsGuide>();
            // The guide's key is derived from routine "10" by routineGuideIdentifier instead of
            // being typed out.
            record->setIdentifier(EssentialsGuide::routineGuideIdentifier(QStringLiteral("10")));
            record->setTitle(QStringLiteral("Tips"));
            record->setBody(QStringLiteral("Go"));
            return record;
        }());
        QTest::newRow("class with dates") << pt::RecordPtr([] {
            auto record = detail(QStringLiteral("1"));
            record->setComplete(true);
            record->setTotalTimeSeconds(2700);
            return record;
        }());
        // Playlist, artwork and completion are left unset, so NULL and default columns are
        // compared too.
        QTest::newRow("incomplete class without playlist or artwork")
            << pt::RecordPtr(detail(QStringLiteral("2")));
    }

    void columnsReadAndStoreAsTheGeneralPathHasThem()
    {
        QFETCH(pt::RecordPtr, record);
        // The save must come first, because readColumns selects the stored value from the row it
        // writes.
        QCOMPARE(RecordStore::save(record), SaveResult::Succeeded);
        const QList<ColumnReading> readings = readColumns(record);
        QVERIFY(!readings.isEmpty());
        for (const ColumnReading &reading : readings) {
            // The column name becomes the failure message, so a mismatch names the offending
            // column.
            const QByteArray where = reading.column.toUtf8();
            // The types are checked on their own because QVariant equality can hold across types,
            // for example an int and a qlonglong with the same number.
            QVERIFY2(reading.layerRead.metaType() == reading.property.metaType(), where);
            QVERIFY2(reading.layerRead == reading.property, where);
            QVERIFY2(reading.stored.metaType() == reading.serialized.metaType(), where);
            QVERIFY2(reading.stored == reading.serialized, where);
        }
    }

    void columnIdentifierFollowsExerciseAndPosition()
    {
        auto column = RecordStore::make<EssentialsExerciseColumn>();
        QCOMPARE(column->identifier(), QString()); // no exercise yet: no key to store under
        // With an empty derived key there is no row to write, so the save must fail.
        QCOMPARE(RecordStore::save(column), SaveResult::Failed);

        column->setExerciseIdentifier(QStringLiteral("17"));
        column->setPosition(2);
        column->setValue(QStringLiteral("10 reps"));
        // The key is exerciseIdentifier, an underscore, then position: "17" and 2 give "17_2".
        QCOMPARE(column->identifier(), QStringLiteral("17_2"));
        column->setIdentifier(QStringLiteral("something else"));
        // An explicit identifier is ignored; the derived key wins.
        QCOMPARE(column->identifier(), QStringLiteral("17_2"));
        QCOMPARE(RecordStore::save(column), SaveResult::Succeeded);

        // Moving the column moves its row: the stored key follows, no second row appears.
        column->setPosition(0);
        QCOMPARE(column->identifier(), QStringLiteral("17_0"));
        QCOMPARE(RecordStore::save(column), SaveResult::Succeeded);
        // Exactly one row means the "17_2" row was replaced by "17_0", not kept beside it.
        QCOMPARE(EssentialsTestDatabase::rowCount(QStringLiteral("EssentialsExerciseColumn")), 1);
        QVERIFY(EssentialsTestDatabase::rawText(QStringLiteral("EssentialsExerciseColumn"),
                                                QStringLiteral("value"), QStringLiteral("17_0")));
        QVERIFY(
            !RecordStore::instanceWithPrimaryKey<EssentialsExerciseColumn>(QStringLiteral("17_2")));

        // Either field changes the key, however recently it was asked for.
        column->setExerciseIdentifier(QStringLiteral("18"));
        // Changing the exercise from "17" to "18" while position stays 0 gives "18_0".
        QCOMPARE(column->identifier(), QStringLiteral("18_0"));
    }

    void classDatesAreIsoTextWithoutFraction_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected"); // empty: any whole-second stamp
        for (const QString &table :
             {QStringLiteral("EssentialsClass"), QStringLiteral("EssentialsClassSummary")}) {
            const QByteArray t = table.toLatin1();
            // The saved release time has 678 ms; the expected text stops at :45Z, so the fraction
            // must be dropped.
            QTest::newRow(t + " releaseDate") << table << "releaseDate"
                                              << "2015-03-01T08:30:45Z";
            QTest::newRow(t + " serverCreatedAt") << table << "serverCreatedAt"
                                                  << "2015-02-01T00:00:00Z";
            QTest::newRow(t + " serverUpdatedAt") << table << "serverUpdatedAt"
                                                  << "2015-02-02T00:00:00Z";
            // The store sets createdAt and updatedAt itself, so only their format is checked, not
            // their value.
            QTest::newRow(t + " createdAt") << table << "createdAt"
                                            << "";
            QTest::newRow(t + " updatedAt") << table << "updatedAt"
                                            << "";
        }
        // Routines are saved with only identifier, class and title; their createdAt must follow
        // the same format.
        QTest::newRow("EssentialsRoutine createdAt") << "EssentialsRoutine"
                                                     << "createdAt"
                                                     << "";
    }
    void classDatesAreIsoTextWithoutFraction()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        const QDateTime released = utc(2015, 3, 1, 8, 30, 45, 678);
        if (table == QLatin1String("EssentialsClass")) {
            auto record = detail(QStringLiteral("1"));
            record->setReleaseDate(released);
            QCOMPARE(RecordStore::save(record), SaveResult::Succeeded);
        } else if (table == QLatin1String("EssentialsClassSummary")) {
            auto record = summary(QStringLiteral("1"));
            record->setReleaseDate(released);
            QCOMPARE(RecordStore::save(record), SaveResult::Succeeded);
        } else {
            auto record = RecordStore::make<EssentialsRoutine>();
            record->setIdentifier(QStringLiteral("1"));
            record->setClassIdentifier(QStringLiteral("1"));
            record->setTitle(QStringLiteral("Warm-up"));
            QCOMPARE(RecordStore::save(record), SaveResult::Succeeded);
        }
        const auto text = EssentialsTestDatabase::rawText(table, column, QStringLiteral("1"));
        QVERIFY(text);
        if (expected.isEmpty())
            QVERIFY2(
                QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(*text)
                    .hasMatch(),
                qPrintable(*text));
        else
            QCOMPARE(*text, expected);

        // Only releaseDate is read back after reopening; its value shows the lost fraction:
        // 08:30:45.678 reads as 08:30:45.
        if (column == QLatin1String("releaseDate")) {
            RecordStore::close();
            QVERIFY(StorageService().open());
            const auto read =
                table == QLatin1String("EssentialsClass")
                    ? RecordStore::instanceWithPrimaryKey<EssentialsClass>(QStringLiteral("1"))
                          ->releaseDate()
                    : RecordStore::instanceWithPrimaryKey<EssentialsClassSummary>(
                          QStringLiteral("1"))
                          ->releaseDate();
            QCOMPARE(read, utc(2015, 3, 1, 8, 30, 45));
        }
    }

    void applyingAServerClassCopiesEverythingButTheStamps()
    {
        // The stored class has playlist, mode and completion set; the server copy made by detail
        // has none of these, so applying must clear them.
        auto stored = detail(QStringLiteral("4"));
        stored->setPlaylistIdentifier(QStringLiteral("1004"));
        stored->setPlaylistMode(QStringLiteral("INTEGRATED"));
        stored->setComplete(true);
        QCOMPARE(RecordStore::save(stored), SaveResult::Succeeded);
        // createdAt is captured after the save, once the store has given it a value.
        const QDateTime createdAt = stored->createdAt();

        auto copy = detail(QStringLiteral("4"));
        copy->setTitle(QStringLiteral("Renamed"));
        copy->setServerUpdatedAt(utc(2016, 1, 1));
        auto routine = RecordStore::make<EssentialsRoutine>();
        routine->setIdentifier(QStringLiteral("40"));
        // The routine and guide are attached only to the copy, to show that applying takes the
        // copy's children.
        copy->setRoutines({routine});
        auto guide = RecordStore::make<EssentialsGuide>();
        copy->setGuide(guide);

        stored->applyServerChanges(*copy);
        QCOMPARE(stored->playlistIdentifier(), QString()); // nil clears the stored one
        QCOMPARE(stored->playlistMode(), QString());
        QCOMPARE(stored->complete(), false);
        QCOMPARE(stored->title(), QStringLiteral("Renamed"));
        QCOMPARE(stored->routines(), QList<EssentialsRoutinePtr>{routine});
        QCOMPARE(stored->guide(), guide);
        // createdAt is a local stamp, so applying server changes must leave it as it was.
        QCOMPARE(stored->createdAt(), createdAt);

        QCOMPARE(RecordStore::save(stored), SaveResult::Succeeded);
        // After the save, the cleared playlist must be a NULL column, which rawText reports as no
        // value.
        QVERIFY(!EssentialsTestDatabase::rawText(QStringLiteral("EssentialsClass"),
                                                 QStringLiteral("playlistIdentifier"),
                                                 QStringLiteral("4")));
    }

    void applyingAServerSummaryKeepsIdentifierAndStamps()
    {
        auto stored = summary(QStringLiteral("7"));
        QCOMPARE(RecordStore::save(stored), SaveResult::Succeeded);
        const QDateTime createdAt = stored->createdAt();
        const QDateTime updatedAt = stored->updatedAt();

        // The copy has a different identifier and 2001 stamps; none of these may reach the stored
        // summary.
        auto copy = summary(QStringLiteral("other"));
        copy->setTitle(QStringLiteral("New title"));
        copy->setArtworkURL(QUrl(QStringLiteral("http://127.0.0.1/a.png")));
        copy->setCreatedAt(utc(2001, 1, 1));
        copy->setUpdatedAt(utc(2001, 1, 1));
        stored->applyServerChanges(*copy);

        QCOMPARE(stored->identifier(), QStringLiteral("7"));
        QCOMPARE(stored->createdAt(), createdAt);
        QCOMPARE(stored->updatedAt(), updatedAt);
        QCOMPARE(stored->title(), QStringLiteral("New title"));
        QCOMPARE(stored->artworkURL(), QUrl(QStringLiteral("http://127.0.0.1/a.png")));
    }

    void applyingCopiesTheChildrenOfRoutinesAndExercises()
    {
        auto column = RecordStore::make<EssentialsExerciseColumn>();
        // The server exercise has a shade, a divider and one column. The stored one has none of
        // these, so all three must arrive through applyServerChanges.
        auto serverExercise = exercise(QStringLiteral("3"), QColor(Qt::red));
        serverExercise->setDivider(true);
        serverExercise->setColumns({column});
        auto storedExercise = exercise(QStringLiteral("3"), QColor());
        storedExercise->applyServerChanges(*serverExercise);
        // The lists compare equal only when they hold the same column pointer.
        QCOMPARE(storedExercise->columns(), QList<EssentialsExerciseColumnPtr>{column});
        QCOMPARE(storedExercise->shade(), QColor(Qt::red));
        QVERIFY(storedExercise->divider());

        auto serverRoutine = RecordStore::make<EssentialsRoutine>();
        serverRoutine->setIdentifier(QStringLiteral("8"));
        serverRoutine->setExercises({serverExercise});
        auto storedRoutine = RecordStore::make<EssentialsRoutine>();
        // The stored routine starts with a guide that the server routine lacks, so applying must
        // drop it.
        storedRoutine->setGuide(RecordStore::make<EssentialsGuide>());
        storedRoutine->applyServerChanges(*serverRoutine);
        QCOMPARE(storedRoutine->exercises(), QList<EssentialsExercisePtr>{serverExercise});
        QCOMPARE(storedRoutine->guide(), EssentialsGuidePtr()); // no guide any more
    }

    void recordsReadFromTheStoreCarryNoChildren()
    {
        // The class is saved with a routine and a guide attached, so that reading it back can show
        // they are not restored.
        auto record = detail(QStringLiteral("2"));
        auto routine = RecordStore::make<EssentialsRoutine>();
        routine->setIdentifier(QStringLiteral("20"));
        record->setRoutines({routine});
        record->setGuide(RecordStore::make<EssentialsGuide>());
        QCOMPARE(RecordStore::save(record), SaveResult::Succeeded);
        // The test's pointer is dropped and the store is closed and reopened, so the read has to
        // come from the stored row.
        record.reset();
        RecordStore::close();
        QVERIFY(StorageService().open());

        const auto read = RecordStore::instanceWithPrimaryKey<EssentialsClass>(QStringLiteral("2"));
        QVERIFY(read);
        QVERIFY(read->routines().isEmpty());
        QVERIFY(!read->guide());
    }

private:
    // Kept in an optional so init and cleanup can create and destroy a database around each test
    // function.
    std::optional<EssentialsTestDatabase> m_db;
};

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestEssentialsRecords)
#include "tst_essentialsrecords.moc"
