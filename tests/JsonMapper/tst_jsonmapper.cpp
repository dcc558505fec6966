/*
 * Tests JsonMapper with two Q_GADGET models: Sample maps some properties to other JSON key paths,
 * passes mood through a custom transformer, and nests Track both as an object and as a list.
 * Payloads are written with single quotes and converted by parse, and property values are read
 * back by name through the meta-object. The cases check how each property type is read, what
 * counts as a mapping error, and how null and missing keys are treated. They also check that
 * toJson writes through the same key paths and transformers, so its output maps back to the same
 * model.
 */
#include "Platform/Core/JsonMapper.h"
#include "Support/TestSupport.h"

#include <QJsonDocument>
#include <QUrl>

using namespace pt;

// Nested model with no key paths or transformers, so its properties use their own names as keys;
// equality lets whole tracks and lists be compared.
class Track
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString title MEMBER title)

public:
    QString identifier;
    QString title;
    friend bool operator==(const Track &, const Track &) = default;
};

class Sample
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString artist MEMBER artist)
    Q_PROPERTY(qint64 duration MEMBER duration)
    Q_PROPERTY(int position MEMBER position)
    Q_PROPERTY(bool explicitLyrics MEMBER explicitLyrics)
    Q_PROPERTY(double bpm MEMBER bpm)
    Q_PROPERTY(QUrl audioURL MEMBER audioURL)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(QVariantMap extra MEMBER extra)
    Q_PROPERTY(QString mood MEMBER mood)
    Q_PROPERTY(Track featured MEMBER featured)
    Q_PROPERTY(QList<Track> tracks MEMBER tracks)

public:
    QString identifier;
    QString name;
    QString artist;
    // Defaults of -1 let the tests tell a key left unset from one that was read.
    qint64 duration = -1;
    int position = -1;
    bool explicitLyrics = false;
    double bpm = 0;
    QUrl audioURL;
    QStringList tags;
    QVariantMap extra;
    QString mood;
    Track featured;
    QList<Track> tracks;

    // Maps property names to JSON key paths. A dotted path such as meta.artist.name is followed
    // one object at a time, and a mapped property is looked up only under its path, never under
    // its own name.
    static QHash<QString, QString> JSONKeyPathsByPropertyKey()
    {
        return {{QStringLiteral("identifier"), QStringLiteral("id")},
                {QStringLiteral("artist"), QStringLiteral("meta.artist.name")},
                {QStringLiteral("audioURL"), QStringLiteral("audio_url")}};
    }

    // "mood" tells apart what its transformer was given: nothing for null.
    static std::optional<JsonTransformer> JSONTransformerForKey(QByteArrayView key)
    {
        // The forward function substitutes a marker text when handed no value and upper-cases a
        // given one; the reverse one lower-cases text and gives nullopt for a null string, which
        // leaves the key written as null.
        if (key == "mood") {
            return JsonTransformer{
                [](const std::optional<QJsonValue> &json) -> Result<QVariant> {
                    if (!json)
                        return QVariant(QStringLiteral("<nothing>"));
                    return QVariant(json->toString().toUpper());
                },
                [](const QVariant &value) -> std::optional<QJsonValue> {
                    const QString text = value.toString();
                    if (text.isNull())
                        return std::nullopt;
                    return QJsonValue(text.toLower());
                }};
        }
        // Nested models come from JsonMapper's ready-made transformers: one object for featured, a
        // list of objects for tracks.
        if (key == "featured")
            return JsonMapper::modelTransformer<Track>();
        if (key == "tracks")
            return JsonMapper::modelListTransformer<Track>();
        // Any other key uses the mapper's built-in conversion for its property type.
        return std::nullopt;
    }
};

namespace {

// JSON written with single quotes, to keep the tables readable.
QJsonObject parse(const char *text)
{
    QJsonParseError error;
    // Every single quote becomes a double quote, so the texts here must not contain apostrophes.
    const auto document = QJsonDocument::fromJson(QByteArray(text).replace('\'', '"'), &error);
    // A table typo trips the assertion in debug builds instead of yielding an empty object.
    Q_ASSERT(error.error == QJsonParseError::NoError);
    return document.object();
}

QVariant propertyOf(const Sample &sample, const char *name)
{
    const QMetaObject &meta = Sample::staticMetaObject;
    // Reads the named property through the gadget's meta-object, so one table can check any
    // property.
    return meta.property(meta.indexOfProperty(name)).readOnGadget(&sample);
}

} // namespace

class TestJsonMapper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One property read from a payload: its value, or that the mapping failed.
    void readsProperties_data()
    {
        // Each row gives a payload, the property to check, whether mapping succeeds, and on
        // success the value expected for that property.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("expected");

        // Key paths and own names.
        QTest::newRow("own name") << QByteArray("{'name': 'Warm-up'}") << QByteArray("name")
                                  << true << QVariant("Warm-up");
        QTest::newRow("mapped key") << QByteArray("{'id': '12'}") << QByteArray("identifier")
                                    << true << QVariant("12");
        // With identifier mapped to id, a payload key named identifier is ignored and the property
        // stays an empty string.
        QTest::newRow("mapped key ignores own name")
            << QByteArray("{'identifier': '12'}") << QByteArray("identifier") << true
            << QVariant(QString());
        QTest::newRow("nested key path")
            << QByteArray("{'meta': {'artist': {'name': 'Ana'}}}") << QByteArray("artist")
            << true << QVariant("Ana");
        // A null partway along a key path counts as missing, while a non-object there, as in the
        // next row, is an error.
        QTest::newRow("key path through null is missing")
            << QByteArray("{'meta': null}") << QByteArray("artist") << true
            << QVariant(QString());
        QTest::newRow("key path through a text is an error")
            << QByteArray("{'meta': 'x'}") << QByteArray("artist") << false << QVariant();

        // Missing, null and wrong shape.
        QTest::newRow("missing leaves default") << QByteArray("{}") << QByteArray("duration")
                                                << true << QVariant(qint64(-1));
        QTest::newRow("null leaves default") << QByteArray("{'duration': null}")
                                             << QByteArray("duration") << true
                                             << QVariant(qint64(-1));
        // Numbers are not parsed from text, and a fraction is refused for an integer property
        // rather than truncated.
        QTest::newRow("text for number") << QByteArray("{'duration': '5'}")
                                         << QByteArray("duration") << false << QVariant();
        QTest::newRow("fraction for whole number")
            << QByteArray("{'duration': 1.5}") << QByteArray("duration") << false << QVariant();
        // A value beyond int's range is refused instead of wrapped.
        QTest::newRow("int out of range") << QByteArray("{'position': 4294967296}")
                                          << QByteArray("position") << false << QVariant();
        QTest::newRow("list for text") << QByteArray("{'name': ['a']}") << QByteArray("name")
                                       << false << QVariant();
        QTest::newRow("object for list") << QByteArray("{'tags': {}}") << QByteArray("tags")
                                         << false << QVariant();
        QTest::newRow("list of non-texts") << QByteArray("{'tags': [1]}") << QByteArray("tags")
                                           << false << QVariant();
        QTest::newRow("list for object") << QByteArray("{'extra': []}") << QByteArray("extra")
                                         << false << QVariant();
        QTest::newRow("text for boolean") << QByteArray("{'explicitLyrics': 'true'}")
                                          << QByteArray("explicitLyrics") << false << QVariant();

        // Values.
        QTest::newRow("non-zero number is true") << QByteArray("{'explicitLyrics': 2}")
                                                 << QByteArray("explicitLyrics") << true
                                                 << QVariant(true);
        QTest::newRow("double") << QByteArray("{'bpm': 128.5}") << QByteArray("bpm") << true
                                << QVariant(128.5);
        QTest::newRow("url") << QByteArray("{'audio_url': 'https://cdn.example/a b.mp3'}")
                             << QByteArray("audioURL") << true
                             << QVariant(QUrl(QStringLiteral("https://cdn.example/a b.mp3")));

        // Identifiers arrive as numbers and are kept as exact decimal text.
        QTest::newRow("id number") << QByteArray("{'id': 42}") << QByteArray("identifier")
                                   << true << QVariant("42");
        // These ids are too large for a double to hold exactly, so the mapper must keep the JSON
        // number's own digits; only a value beyond 64 bits fails.
        QTest::newRow("id past 2^53") << QByteArray("{'id': 9007199254740993}")
                                      << QByteArray("identifier") << true
                                      << QVariant("9007199254740993");
        QTest::newRow("id at 2^63-1") << QByteArray("{'id': 9223372036854775807}")
                                      << QByteArray("identifier") << true
                                      << QVariant("9223372036854775807");
        QTest::newRow("negative id") << QByteArray("{'id': -7}") << QByteArray("identifier")
                                     << true << QVariant("-7");
        QTest::newRow("id past 64 bits is an error")
            << QByteArray("{'id': 18446744073709551617}") << QByteArray("identifier") << false
            << QVariant();
        // An integer property also receives the exact value past 2^53, not one rounded through a
        // double.
        QTest::newRow("whole number past 2^53 into qint64")
            << QByteArray("{'duration': 9007199254740993}") << QByteArray("duration") << true
            << QVariant(qint64(9007199254740993LL));
    }
    void readsProperties()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, property);
        QFETCH(bool, ok);
        QFETCH(QVariant, expected);
        // The whole payload is mapped; on failure only the error is checked, and on success only
        // the one named property.
        const auto mapped = JsonMapper::fromJson<Sample>(parse(json.constData()));
        QCOMPARE(mapped.ok(), ok);
        if (!ok) {
            QCOMPARE(mapped.error().domain, JsonMapping::errorDomain);
            // The error message starts with the failing property's name, which lets a row point at
            // the property it broke.
            QVERIFY2(mapped.error().message.startsWith(QString::fromLatin1(property)),
                     qPrintable(mapped.error().message));
            return;
        }
        QCOMPARE(propertyOf(mapped.value(), property.constData()), expected);
    }

    void transformerSeesNullAsNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mood");
        QTest::newRow("value") << QByteArray("{'mood': 'calm'}") << "CALM";
        QTest::newRow("null") << QByteArray("{'mood': null}") << "<nothing>";
        // With the key absent the transformer never runs, so mood stays a null QString; with null
        // it runs and gets nullopt.
        QTest::newRow("missing: transformer not called") << QByteArray("{}") << QString();
    }
    void transformerSeesNullAsNothing()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mood);
        const auto mapped = JsonMapper::fromJson<Sample>(parse(json.constData()));
        QVERIFY(mapped.ok());
        QCOMPARE(mapped.value().mood, mood);
    }

    void nestedModels()
    {
        // Nested identifiers arrive as numbers and are kept as decimal text, and a track without a
        // title keeps an empty one.
        const auto mapped = JsonMapper::fromJson<Sample>(parse("{ "
            "'featured': {'identifier': 3, 'title': 'Intro'}, "
            "'tracks': [{'identifier': 1, 'title': 'One'}, {'identifier': 2}] "
            "}"));
        QVERIFY(mapped.ok());
        QCOMPARE(mapped.value().featured, (Track{"3", "Intro"}));
        QCOMPARE(mapped.value().tracks, (QList<Track>{{"1", "One"}, {"2", {}}}));
    }

    // Each payload puts the wrong JSON type where a nested model or list is expected; each must
    // come back as a mapping error.
    void wrongShapesAreErrorsNeverCrashes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("nested object is a list") << QByteArray("{'featured': []}");
        QTest::newRow("nested list is an object") << QByteArray("{'tracks': {}}");
        QTest::newRow("list element is a number") << QByteArray("{'tracks': [{}, 5]}");
        QTest::newRow("nested field of wrong type")
            << QByteArray("{'tracks': [{'title': {}}]}");
    }
    void wrongShapesAreErrorsNeverCrashes()
    {
        QFETCH(QByteArray, json);
        const auto mapped = JsonMapper::fromJson<Sample>(parse(json.constData()));
        QVERIFY(!mapped.ok());
        QCOMPARE(mapped.error().domain, JsonMapping::errorDomain);
    }

    void topLevelShapes()
    {
        // A list at the top level is refused by fromJson with NotAnObject, but listFromJson maps
        // it, and in turn refuses a single object.
        const QJsonValue list = QJsonArray{QJsonObject{{"id", 1}}};
        QVERIFY(!JsonMapper::fromJson<Sample>(list).ok());
        QCOMPARE(JsonMapper::fromJson<Sample>(list).error().code, int(JsonMapping::NotAnObject));
        const auto many = JsonMapper::listFromJson<Track>(list);
        QVERIFY(many.ok());
        QCOMPARE(many.value().size(), 1);
        QVERIFY(!JsonMapper::listFromJson<Track>(QJsonValue(QJsonObject{})).ok());
    }

    void writesBackThroughKeyPathsAndTransformers()
    {
        // The payload sets every property, including an id past 2^53 and values under nested key
        // paths, so the round trip touches each conversion.
        const QJsonObject source = parse("{ "
            "'id': 9007199254740993, 'name': 'Run', 'meta': {'artist': {'name': 'Ana'}}, "
            "'duration': 245, 'position': 2, 'explicitLyrics': true, 'bpm': 128.5, "
            "'audio_url': 'https://cdn.example/a.mp3', 'tags': ['x'], 'extra': {'k': 1}, "
            "'mood': 'calm', 'featured': {'identifier': '3', 'title': 'Intro'}, "
            "'tracks': [{'identifier': '1', 'title': 'One'}] "
            "}");
        const auto mapped = JsonMapper::fromJson<Sample>(source);
        QVERIFY(mapped.ok());
        const auto written = JsonMapper::toJson(mapped.value());
        QVERIFY(written.ok());
        const QJsonObject json = written.value();

        // The id is written back as text, not as the number it was read from.
        QCOMPARE(json.value("id").toString(), QStringLiteral("9007199254740993"));
        QCOMPARE(json.value("meta").toObject().value("artist").toObject().value("name"),
                 QJsonValue("Ana"));
        QCOMPARE(json.value("audio_url"), QJsonValue("https://cdn.example/a.mp3"));
        QCOMPARE(json.value("duration").toInteger(), 245);
        QCOMPARE(json.value("mood"), QJsonValue("calm")); // reverse transformer ran
        QCOMPARE(json.value("featured").toObject().value("title"), QJsonValue("Intro"));
        QCOMPARE(json.value("tracks").toArray().size(), 1);
        QVERIFY(!json.contains("identifier")); // written under its key path only

        // And back again: the same model.
        const auto again = JsonMapper::fromJson<Sample>(json);
        QVERIFY(again.ok());
        QCOMPARE(again.value().identifier, mapped.value().identifier);
        QCOMPARE(again.value().artist, QStringLiteral("Ana"));
        QCOMPARE(again.value().tracks, mapped.value().tracks);
        QCOMPARE(again.value().extra, mapped.value().extra);
    }

    void unsetValuesAreWrittenAsNull()
    {
        // A default Sample has null strings and an empty URL, and these come out as JSON null
        // under their mapped keys.
        const auto written = JsonMapper::toJson(Sample{});
        QVERIFY(written.ok());
        QVERIFY(written.value().value("name").isNull());
        QVERIFY(written.value().value("audio_url").isNull());
        QVERIFY(written.value().value("mood").isNull());
    }
};

// Runs under a QCoreApplication; the mapper needs no GUI.
QTEST_GUILESS_MAIN(TestJsonMapper)
#include "tst_jsonmapper.moc"
