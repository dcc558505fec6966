/*
 * Checks how the JSON mapper reads and writes a model derived from PTBaseAPIModel: date strings go
 * into createdAt and updatedAt, and a hex colour string goes into primaryColor through the hex
 * colour transformer. ThemeAPIModelV1 adds its own key paths and transformer on top of the base
 * model's. Each data-driven row feeds one JSON value through fromJson and checks whether the
 * mapping succeeds and what it reads. For colours, the test also checks what toJson writes back.
 */
#include "Services/API/PTBaseAPIModel.h"
#include "Support/TestSupport.h"

#include <QColor>
#include <QTimeZone>

// The model under test. createdAt and updatedAt come from the base, and primaryColor is added here
// as a gadget property so the mapper can reach it by name.
class ThemeAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QColor primaryColor MEMBER primaryColor)

public:
    QColor primaryColor;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey()
    {
        // Starts from the base model's map so its entries are kept; QHash::insert then replaces
        // any entry the base already holds for the same property.
        auto paths = PTBaseAPIModel::JSONKeyPathsByPropertyKey();
        paths.insert(QStringLiteral("createdAt"), QStringLiteral("created_at"));
        paths.insert(QStringLiteral("updatedAt"), QStringLiteral("updated_at"));
        paths.insert(QStringLiteral("primaryColor"), QStringLiteral("primary_color_css"));
        return paths;
    }
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key)
    {
        // Only primaryColor gets the hex transformer; every other key, the dates included, is left
        // to the base model's choice.
        if (key == "primaryColor")
            return _hexColorTransformer();
        return PTBaseAPIModel::JSONTransformerForKey(key);
    }
};

class TestPTBaseAPIModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dates_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDateTime>("expected");
        // Every zoned row must land on this instant: the offset row's 13:34:56 at +01:00 is the
        // same moment as 12:34:56 UTC.
        const QDateTime noon(QDate(2015, 3, 1), QTime(12, 34, 56), QTimeZone::utc());
        QTest::newRow("utc") << QJsonValue("2015-03-01T12:34:56Z") << true << noon;
        QTest::newRow("offset") << QJsonValue("2015-03-01T13:34:56+01:00") << true << noon;
        // A string without a zone is read as local time, so the expected value is built without a
        // zone too.
        QTest::newRow("no zone: local time")
            << QJsonValue("2015-03-01T12:34:56") << true
            << QDateTime(QDate(2015, 3, 1), QTime(12, 34, 56));
        // Date-only strings, garbage and null still map successfully (ok is true) but leave the
        // date invalid; only a non-string value such as a number makes the whole mapping fail.
        QTest::newRow("date without time is no date")
            << QJsonValue("2015-03-01") << true << QDateTime();
        QTest::newRow("garbage is no date") << QJsonValue("soon") << true << QDateTime();
        QTest::newRow("null is no date") << QJsonValue(QJsonValue::Null) << true << QDateTime();
        QTest::newRow("number is a mapping error") << QJsonValue(1425213296) << false
                                                   << QDateTime();
    }
    void dates()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, ok);
        QFETCH(QDateTime, expected);
        // updated_at always carries a good date, so each row also checks that a bad createdAt does
        // not spoil the other field.
        const auto mapped = pt::JsonMapper::fromJson<ThemeAPIModelV1>(
            QJsonObject{{"created_at", value}, {"updated_at", "2016-01-01T00:00:00Z"}});
        QCOMPARE(mapped.ok(), ok);
        if (!ok)
            return;
        QCOMPARE(mapped.value().createdAt.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(mapped.value().createdAt.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QVERIFY(mapped.value().updatedAt.isValid());
    }

    void colours_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<QString>("written");
        QTest::newRow("#RRGGBB") << QJsonValue("#3f3f3f") << true << QColor(63, 63, 63)
                                 << "#3f3f3f";
        // The three-digit form doubles each digit, so f0a becomes ff00aa, and it is written back
        // in six-digit form.
        QTest::newRow("#RGB") << QJsonValue("#f0a") << true << QColor(255, 0, 170) << "#ff00aa";
        // Eight digits without a hash are read alpha first (hex 80 is 128), and the written form
        // keeps that order with a leading hash.
        QTest::newRow("AARRGGBB") << QJsonValue("80ff0000") << true << QColor(255, 0, 0, 128)
                                  << "#80ff0000";
        // A colour name gives an invalid colour without failing the mapping; its written value
        // reads back as an empty string.
        QTest::newRow("name is no colour") << QJsonValue("blue") << true << QColor() << QString();
        QTest::newRow("number is a mapping error") << QJsonValue(3) << false << QColor()
                                                   << QString();
    }
    void colours()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, ok);
        QFETCH(QColor, expected);
        QFETCH(QString, written);
        const auto mapped =
            pt::JsonMapper::fromJson<ThemeAPIModelV1>(QJsonObject{{"primary_color_css", value}});
        QCOMPARE(mapped.ok(), ok);
        if (!ok)
            return;
        QCOMPARE(mapped.value().primaryColor, expected);
        // Round trip: what was read is written under the same JSON key, so the transformer's
        // reverse direction is covered too.
        const auto json = pt::JsonMapper::toJson(mapped.value());
        QVERIFY(json.ok());
        QCOMPARE(json.value().value("primary_color_css").toString(), written);
    }

    void datesAreWrittenInUtcToTheSecond()
    {
        ThemeAPIModelV1 model;
        // 13:34:56.789 at UTC+1 must come out as 12:34:56Z, converted to UTC with the milliseconds
        // dropped.
        model.createdAt = QDateTime(QDate(2015, 3, 1), QTime(13, 34, 56, 789), QTimeZone(3600));
        const auto json = pt::JsonMapper::toJson(model);
        QVERIFY(json.ok());
        QCOMPARE(json.value().value("created_at"), QJsonValue("2015-03-01T12:34:56Z"));
        // updatedAt was never set, and an invalid date is written as JSON null rather than left
        // out; a missing key would read as undefined, not null.
        QVERIFY(json.value().value("updated_at").isNull());
    }
};

QTEST_GUILESS_MAIN(TestPTBaseAPIModel)
#include "tst_ptbaseapimodel.moc"
