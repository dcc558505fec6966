/*
 * Checks the pure mapping functions in EssentialsClassPayloads, which turn a server envelope into
 * a result holding either a record or an error in domain "mapping". Detail tests start from a JSON
 * fixture file and use withResponseValue to replace or remove one key of its "response" object, so
 * each data row changes exactly one thing. classDetail drops a broken routine or exercise list but
 * still maps the class, while wholeClassDetail refuses the same input whole. summaries refuses a
 * whole page when any element is bad. Every mapped record is unsaved; none of these tests touches
 * a server or a database.
 */
#include "Templates/Essentials/API/EssentialsClassPayloads.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

namespace {

QJsonObject detailFixture()
{
    // The directory comes from a build-time macro joined to the file name by string literal
    // concatenation.
    QFile file(QStringLiteral(PT_ESSENTIALS_API_FIXTURES "/class_detail.json"));
    // An unreadable file gives an empty object, which then fails the mapping checks instead of
    // stopping the run.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Takes the envelope by value and writes "response" back, because editing the extracted copy would
// leave the envelope unchanged.
QJsonObject withResponseValue(QJsonObject envelope, const QString &key, const QJsonValue &value)
{
    QJsonObject response = envelope.value(QStringLiteral("response")).toObject();
    // An undefined value removes the key, so rows can test a missing field as well as a replaced
    // one.
    if (value.isUndefined())
        response.remove(key);
    else
        response.insert(key, value);
    envelope.insert(QStringLiteral("response"), response);
    return envelope;
}

// The id is a QJsonValue so rows can pass a non-numeric id such as "x".
QJsonObject summaryJson(const QJsonValue &id)
{
    return QJsonObject{{"id", id},
                       {"name", "Flow"},
                       {"release_date", "2015-03-01T08:30:00Z"},
                       {"created_at", "2015-02-01T00:00:00Z"},
                       {"updated_at", "2015-02-02T00:00:00Z"},
                       {"artwork_url", "http://127.0.0.1/a.png"},
                       {"program_id", 12}};
}

QStringList columnValues(const EssentialsExercisePtr &exercise)
{
    // Column values in the order columns() returns them.
    QStringList values;
    for (const auto &column : exercise->columns())
        values.append(column->value());
    return values;
}

} // namespace

class TestEssentialsPayloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detailFixtureBecomesAnUnsavedTree()
    {
        const auto result = EssentialsClassPayloads::classDetail(detailFixture());
        QVERIFY(result.ok());
        const EssentialsClassPtr record = result.value();
        QVERIFY(!record->existsInDatabase());
        QCOMPARE(record->identifier(), QStringLiteral("42"));
        QCOMPARE(record->title(), QStringLiteral("Power 42"));
        QVERIFY(record->complete());
        QCOMPARE(record->programIdentifier(), QStringLiteral("11"));
        QCOMPARE(record->totalTimeSeconds(), quint64(1800));
        // The 250 milliseconds are kept here, unlike the anchors the API sends, which drop them.
        QCOMPARE(record->serverUpdatedAt(),
                 QDateTime(QDate(2015, 3, 3), QTime(9, 30, 0, 250), QTimeZone::utc()));
        QVERIFY(record->playlistIdentifier().isNull()); // no "playlist" in the detail
        QVERIFY(record->playlistMode().isNull());
        QVERIFY(!record->guide()); // an empty guide object is no guide

        QCOMPARE(record->routines().size(), 2);
        const auto warmUp = record->routines().at(0);
        QCOMPARE(warmUp->identifier(), QStringLiteral("421"));
        QCOMPARE(warmUp->shortDescription(), QStringLiteral("Easy does it."));
        QCOMPARE(warmUp->longDescription(), QStringLiteral("Loosen up."));
        // Routines mapped from a detail carry no class identifier of their own.
        QVERIFY(warmUp->classIdentifier().isEmpty()); // the detail sync assigns these
        QVERIFY(warmUp->guide());                     // a video alone makes a guide
        QCOMPARE(warmUp->guide()->videoURL(),
                 QUrl(QStringLiteral("http://127.0.0.1/media/guide-421.mp4")));
        QVERIFY(warmUp->guide()->title().isNull());

        const auto exercises = warmUp->exercises();
        QCOMPARE(exercises.size(), 4);
        // Three columns, and the third has position 2, so positions count from zero.
        QCOMPARE(columnValues(exercises.at(0)), QStringList({"Squat", "10 reps", "slow"}));
        QCOMPARE(exercises.at(0)->columns().at(2)->position(), quint64(2));
        // Empty shade text gives opaque black, not an invalid colour.
        QCOMPARE(exercises.at(0)->shade(), QColor(Qt::black)); // empty shade text
        QVERIFY(!exercises.at(0)->divider());
        // A colour with alpha 128, so the shade text carries transparency.
        QCOMPARE(exercises.at(1)->shade(), QColor(255, 128, 0, 128));
        QVERIFY(!exercises.at(1)->divider()); // "style" without "divider"
        QVERIFY(exercises.at(1)->columns().isEmpty());
        // Only a missing "style" gives an invalid colour; every case with "style" yields a valid
        // one.
        QVERIFY(!exercises.at(2)->shade().isValid()); // no "style" at all
        QVERIFY(exercises.at(3)->divider());
        QCOMPARE(exercises.at(3)->shade(), QColor(Qt::black)); // null shade

        // One exercise without a numeric id drops that routine's whole list, not the routine.
        QCOMPARE(record->routines().at(1)->identifier(), QStringLiteral("422"));
        QVERIFY(record->routines().at(1)->exercises().isEmpty());
        QVERIFY(!record->routines().at(1)->guide());
        // With its exercises dropped the routine's total time is 0.
        QCOMPARE(record->routines().at(1)->totalTimeSeconds(), quint64(0));
    }

    void detailVariants_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<int>("routines");
        QTest::addColumn<QString>("playlist");

        // Each row replaces one key of the fixture's response; mapped=false rows expect a mapping
        // error, and the others give the routine count and playlist id text.
        QTest::newRow("playlist") << "playlist"
                                  << QJsonValue(QJsonObject{{"id", 1042}, {"mode", "INTEGRATED"}})
                                  << true << 2 << "1042";
        // Ids are kept as the decimal text of the whole number the server sent.
        QTest::newRow("playlist id whole double")
            << "playlist" << QJsonValue(QJsonObject{{"id", 1042.0}}) << true << 2 << "1042";
        // Negative ids are kept with their sign.
        QTest::newRow("playlist id below zero")
            << "playlist" << QJsonValue(QJsonObject{{"id", -7}}) << true << 2 << "-7";
        // 2^60 = 1152921504606846976 is past exact double range, so the id must be read as an
        // integer to keep every digit.
        QTest::newRow("playlist id past 2^53")
            << "playlist" << QJsonValue(QJsonObject{{"id", qint64(1) << 60}}) << true << 2
            << "1152921504606846976";
        // The first element is a valid routine, yet the row expects 0 routines: one bad element
        // drops the whole list while the class still maps.
        QTest::newRow("malformed routine element")
            << "routines"
            << QJsonValue(QJsonArray{QJsonObject{{"id", 1}}, QStringLiteral("not a routine")})
            << true << 0 << QString();
        QTest::newRow("routine without id")
            << "routines" << QJsonValue(QJsonArray{QJsonObject{{"name", "x"}}}) << true << 0
            << QString();
        QTest::newRow("routines not a list")
            << "routines" << QJsonValue(QJsonObject{}) << true << 0 << QString();
        QTest::newRow("no routines")
            << "routines" << QJsonValue(QJsonValue::Undefined) << true << 0 << QString();
        // The class id must be a whole JSON number; text, a fraction, null and a missing key all
        // refuse the whole class.
        QTest::newRow("class id as text") << "id" << QJsonValue("42") << false << 0 << QString();
        QTest::newRow("class id fraction") << "id" << QJsonValue(4.5) << false << 0 << QString();
        QTest::newRow("class without id")
            << "id" << QJsonValue(QJsonValue::Undefined) << false << 0 << QString();
        QTest::newRow("class id null")
            << "id" << QJsonValue(QJsonValue::Null) << false << 0 << QString();
    }
    void detailVariants()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, mapped);
        QFETCH(int, routines);
        QFETCH(QString, playlist);
        const auto result =
            EssentialsClassPayloads::classDetail(withResponseValue(detailFixture(), key, value));
        QCOMPARE(result.ok(), mapped);
        if (!mapped) {
            QCOMPARE(result.error().domain, QStringLiteral("mapping"));
            return;
        }
        // Only reached for mapped rows; routines is 2 where the fixture's own routines are kept.
        QCOMPARE(result.value()->routines().size(), routines);
        QCOMPARE(result.value()->playlistIdentifier(), playlist);
    }

    // What the detail fetch takes: the drops above still map, but a detail that lost a list is
    // refused whole, so that nothing of it is stored.
    void wholeDetail_data()
    {
        // Each row replaces only the "routines" value of the fixture.
        QTest::addColumn<QJsonValue>("routines");
        QTest::addColumn<bool>("taken");
        const QJsonObject routine{{"id", 1}, {"exercises", QJsonArray{QJsonObject{{"id", 11}}}}};
        QTest::newRow("every list whole") << QJsonValue(QJsonArray{routine}) << true;
        // A missing, null or empty routine list counts as whole, as do routines with no exercises
        // or an empty exercise list.
        QTest::newRow("no routines") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("null routines") << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("empty routines") << QJsonValue(QJsonArray{}) << true;
        QTest::newRow("routine without exercises")
            << QJsonValue(QJsonArray{QJsonObject{{"id", 1}}}) << true;
        QTest::newRow("routine with empty exercises")
            << QJsonValue(QJsonArray{QJsonObject{{"id", 1}, {"exercises", QJsonArray{}}}}) << true;
        // The rows below are the drops classDetail tolerates; wholeClassDetail must refuse each
        // one.
        QTest::newRow("malformed routine element")
            << QJsonValue(QJsonArray{routine, QStringLiteral("not a routine")}) << false;
        QTest::newRow("routine without id")
            << QJsonValue(QJsonArray{routine, QJsonObject{{"name", "x"}}}) << false;
        QTest::newRow("routines not a list") << QJsonValue(QJsonObject{}) << false;
        QTest::newRow("exercise without id")
            << QJsonValue(QJsonArray{QJsonObject{
                   {"id", 1}, {"exercises", QJsonArray{QJsonObject{{"id", 11}}, QJsonObject{}}}}})
            << false;
        QTest::newRow("exercises not a list")
            << QJsonValue(QJsonArray{routine, QJsonObject{{"id", 2}, {"exercises", "none"}}})
            << false;
    }
    void wholeDetail()
    {
        QFETCH(QJsonValue, routines);
        QFETCH(bool, taken);
        const QJsonObject envelope = withResponseValue(detailFixture(), "routines", routines);
        // Every row, taken or not, must first map through classDetail, so any refusal below is due
        // to wholeClassDetail alone.
        QVERIFY(EssentialsClassPayloads::classDetail(envelope).ok());
        const auto result = EssentialsClassPayloads::wholeClassDetail(envelope);
        QCOMPARE(result.ok(), taken);
        if (!taken)
            QCOMPARE(result.error().domain, QStringLiteral("mapping"));
    }

    void detailResponseThatIsNoObjectIsAMappingError()
    {
        QJsonObject envelope = detailFixture();
        // A list in place of the response object fails the mapping instead of being read as an
        // empty class.
        envelope.insert(QStringLiteral("response"), QJsonArray{});
        const auto result = EssentialsClassPayloads::classDetail(envelope);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().domain, QStringLiteral("mapping"));
    }

    void summaryPages_data()
    {
        QTest::addColumn<QJsonValue>("response");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<QStringList>("identifiers");
        // Ids are expected in the order the server sent them, here 7 then 3.
        QTest::newRow("server order kept")
            << QJsonValue(QJsonObject{{"classes", QJsonArray{summaryJson(7), summaryJson(3)}}})
            << true << QStringList{"7", "3"};
        QTest::newRow("empty list")
            << QJsonValue(QJsonObject{{"classes", QJsonArray{}}}) << true << QStringList{};
        // A missing or non-list "classes" is refused, not read as an empty page.
        QTest::newRow("no classes") << QJsonValue(QJsonObject{}) << false << QStringList{};
        QTest::newRow("classes not a list")
            << QJsonValue(QJsonObject{{"classes", QJsonObject{}}}) << false << QStringList{};
        // One bad element refuses the whole page; the valid summary 7 is not kept.
        QTest::newRow("element without numeric id")
            << QJsonValue(QJsonObject{{"classes", QJsonArray{summaryJson(7), summaryJson("x")}}})
            << false << QStringList{};
        QTest::newRow("response is a list") << QJsonValue(QJsonArray{}) << false << QStringList{};
    }
    void summaryPages()
    {
        QFETCH(QJsonValue, response);
        QFETCH(bool, mapped);
        QFETCH(QStringList, identifiers);
        const auto result = EssentialsClassPayloads::summaries(
            QJsonObject{{"result", true}, {"response", response}});
        QCOMPARE(result.ok(), mapped);
        if (!mapped) {
            QCOMPARE(result.error().domain, QStringLiteral("mapping"));
            return;
        }
        QStringList ids;
        for (const auto &summary : result.value())
            ids.append(summary->identifier());
        QCOMPARE(ids, identifiers);
    }

    void summaryFieldsComeFromTheirKeys()
    {
        const auto result = EssentialsClassPayloads::summaries(QJsonObject{
            {"result", true},
            {"response", QJsonObject{{"classes", QJsonArray{summaryJson(qint64(1) << 40)}}}}});
        QVERIFY(result.ok());
        const auto summary = result.value().at(0);
        QCOMPARE(summary->identifier(), QStringLiteral("1099511627776"));
        QCOMPARE(summary->title(), QStringLiteral("Flow"));
        QCOMPARE(summary->programIdentifier(), QStringLiteral("12"));
        QCOMPARE(summary->artworkURL(), QUrl(QStringLiteral("http://127.0.0.1/a.png")));
        QCOMPARE(summary->releaseDate(),
                 QDateTime(QDate(2015, 3, 1), QTime(8, 30), QTimeZone::utc()));
        QCOMPARE(summary->serverCreatedAt(),
                 QDateTime(QDate(2015, 2, 1), QTime(0, 0), QTimeZone::utc()));
        QCOMPARE(summary->serverUpdatedAt(),
                 QDateTime(QDate(2015, 2, 2), QTime(0, 0), QTimeZone::utc()));
        // Mapping alone never marks a summary as stored.
        QVERIFY(!summary->existsInDatabase());
    }
};

QTEST_GUILESS_MAIN(TestEssentialsPayloads)
#include "tst_essentialspayloads.moc"
