/*
 * Tests for how ConfigService merges its layers of configuration and answers typed questions about
 * the result. Each test first builds a FixtureBundle in a temporary directory. The bundle holds
 * Info.json with a build type plus whatever config.json, config_<type>.json or endpoints.json the
 * test writes. install() then points the main bundle at that directory. After that comes
 * loadConfig(), then applyBrand() where brand values matter, and last a query through ask() or the
 * config itself. init() resets the shared service, so no loaded configuration carries over from
 * one test function or data row to the next.
 */
#include "Platform/Core/Bundle.h"
#include "Services/Config/ConfigService.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <limits>

namespace {

// JSON written with single quotes, to keep the tables readable.
QByteArray json(const char *text)
{
    // Every single quote becomes a double quote, so a fixture written with this helper cannot hold
    // a literal apostrophe inside a string.
    return QByteArray(text).replace('\'', '"');
}

QVariantMap object(const char *text)
{
    // Text that does not parse gives a null document, whose object() is empty, so a malformed
    // fixture turns into an empty map rather than a failure.
    return QJsonDocument::fromJson(json(text)).object().toVariantMap();
}

// A bundle of its own for one test: the files given, and Info.json with the build type.
class FixtureBundle
{
public:
    // The temporary directory already exists once the member is built, so Info.json can be written
    // straight away; the build type it holds is what ConfigService::buildType() is expected to
    // read after install().
    explicit FixtureBundle(const QString &buildType)
    {
        write(QStringLiteral("Info.json"),
              QJsonDocument(QJsonObject{{"PT_BUILD_TYPE", buildType}}).toJson());
    }
    // The body runs before m_dir is destroyed, so the main bundle is pointed back at the source
    // bundle before the temporary directory and its files are removed.
    ~FixtureBundle() { pt::Bundle::main().setRoot(pt::test::sourceBundleDir()); }

    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        // A failed QVERIFY here returns from write() alone; the calling test records the failure
        // but carries on to its later steps.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The configuration is read from the bundle root current at loadConfig() time, so every test
    // calls install() after writing its files and before loading.
    void install() { pt::Bundle::main().setRoot(m_dir.path()); }

private:
    // Removed with everything in it when the FixtureBundle goes out of scope at the end of the
    // test function.
    QTemporaryDir m_dir;
};

// Answers one question about the merged configuration, as text for the table.
QVariant ask(const QString &query)
{
    const auto config = ConfigService::shared().config();
    // Answered before the null check below, so a missing configuration can still be reported as
    // false rather than as the "<no config>" text.
    if (query == QLatin1String("hasConfig"))
        return config.has_value();
    if (!config)
        return QStringLiteral("<no config>");
    // The query splits at the first dot: "intSetting.sync_retry_attempts" gives section
    // "intSetting" and key "sync_retry_attempts"; section(…, 1) keeps everything after the first
    // dot, so a key holding dots stays whole.
    const QString section = query.section(QLatin1Char('.'), 0, 0);
    const QString key = query.section(QLatin1Char('.'), 1);
    if (section == QLatin1String("development"))
        return config->isDevelopment();
    // A null endpoint becomes an invalid QVariant, so it compares equal to the tables' QVariant()
    // for "leaves none".
    if (section == QLatin1String("endpoint"))
        return config->endpoint.isNull() ? QVariant() : QVariant(config->endpoint);
    // Any key other than "keys" or "features" falls through to the settings section.
    if (section == QLatin1String("has"))
        return key == QLatin1String("keys")       ? config->keys.has_value()
               : key == QLatin1String("features") ? config->features.has_value()
                                                  : config->settings.has_value();
    if (section == QLatin1String("boolSetting"))
        return config->boolSettingForKey(key);
    if (section == QLatin1String("boolFeature"))
        return config->boolFeatureForKey(key);
    if (section == QLatin1String("hasSetting"))
        return config->hasSetting(key);
    if (section == QLatin1String("intSetting")) {
        const auto n = config->intSettingForKey(key);
        // An empty optional maps to an invalid QVariant, which is how the table spells "is
        // nothing" for refused or absent numbers.
        return n ? QVariant(*n) : QVariant();
    }
    if (section == QLatin1String("seconds")) {
        const auto n = config->secondsSettingForKey(key);
        // The duration is turned into a plain count of seconds, so a row can compare it with a
        // qint64 such as 365 * 24 * 3600 = 31536000.
        return n ? QVariant(qint64(n->count())) : QVariant();
    }
    if (section == QLatin1String("key"))
        return config->keys ? config->keys->value(key) : QVariant();
    // An unrecognised section yields text rather than an invalid QVariant, so a mistyped query
    // cannot pass against an expected QVariant().
    return QStringLiteral("<unknown query>");
}

} // namespace

// Groups the configuration tests; each slot below is run by QTest, with its _data table when one
// exists.
class TestConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls init before every data row as well as every test function, so each row loads its
    // configuration from scratch.
    void init() { ConfigService::shared().reset(); }

    // Layers, later winning: base, overlay for the build type, brand "any", brand build type.
    // "" stands for a missing file.
    void layering_data()
    {
        // base and overlay are file contents, with an empty array meaning no file; brandFeatures
        // and brandKeys are brand maps keyed by "any" or a build type.
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("overlay");
        QTest::addColumn<QString>("buildType");
        QTest::addColumn<QVariantMap>("brandFeatures");
        QTest::addColumn<QVariantMap>("brandKeys");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariant>("expected");

        // The settings hold edge values for the conversions: the text "5", the fraction 2.7, 1e19
        // (above 2^63), exactly 2^63, exactly -2^63, 9.2e18 seconds and -5.
        const QByteArray base = json("{'development': true, 'endpoint': 'local',"
                                     " 'keys': {'crash_report_key': 'base'},"
                                     " 'features': {'skip_login': true, 'rotation': true},"
                                     " 'settings': {'sync_retry_attempts': 3, 'flag': 1,"
                                     "   'text_number': '5', 'ratio': 2.7,"
                                     "   'huge': 1e19, 'pow63': 9223372036854775808,"
                                     "   'minimum': -9223372036854775808,"
                                     "   'sync_retry_interval_seconds': 9.2e18,"
                                     "   'negative': -5, 'sync_prefetch_artwork': false}}");
        // A base with no keys, features or settings sections, for checking that later layers do
        // not create them.
        const QByteArray noSections = json("{'development': true, 'endpoint': 'local'}");
        const QVariantMap none;

        QTest::newRow("base value") << base << QByteArray() << "debug" << none << none
                                    << "boolFeature.skip_login" << QVariant(true);
        QTest::newRow("overlay false replaces true")
            << base << json("{'features': {'skip_login': false}}") << "debug" << none << none
            << "boolFeature.skip_login" << QVariant(false);
        QTest::newRow("entries the overlay does not name survive")
            << base << json("{'features': {'skip_login': false}}") << "debug" << none << none
            << "boolFeature.rotation" << QVariant(true);
        QTest::newRow("overlay 0 replaces 1")
            << base << json("{'settings': {'flag': 0}}") << "debug" << none << none
            << "boolSetting.flag" << QVariant(false);
        // "<other>" is recognised in layering(), which writes it as config_release.json while the
        // build type stays debug.
        QTest::newRow("overlay of another build type is not read")
            << base << QByteArray("<other>") << "debug" << none << none
            << "boolFeature.skip_login" << QVariant(true);
        // The overlay replaces the development flag as a whole field: leaving it out of the
        // overlay reads back as false rather than keeping the base's true.
        QTest::newRow("overlay without development turns it off")
            << base << json("{'endpoint': 'local'}") << "debug" << none << none << "development"
            << QVariant(false);
        QTest::newRow("overlay without endpoint leaves none")
            << base << json("{'development': true}") << "debug" << none << none << "endpoint"
            << QVariant();
        // This text is not valid JSON, so the whole overlay is expected to be dropped and the
        // base's development value to remain.
        QTest::newRow("overlay that is not JSON is left out")
            << base << QByteArray("{'development': fal") << "debug" << none << none
            << "development" << QVariant(true);
        QTest::newRow("overlay of the wrong shape is left out")
            << base << json("{'development': false, 'features': []}") << "debug" << none << none
            << "development" << QVariant(true);
        // Without config.json there is no configuration at all, even though an overlay for the
        // build type exists.
        QTest::newRow("no base: no configuration, overlay unused")
            << QByteArray() << json("{'development': true}") << "debug" << none << none
            << "hasConfig" << QVariant(false);
        // The overlay and the brand both name crash_report_key, yet the keys section is expected
        // to stay absent because the base never had one.
        QTest::newRow("section missing from the base stays missing")
            << noSections << json("{'keys': {'crash_report_key': 'x'}}") << "debug" << none
            << object("{'any': {'crash_report_key': 'y'}}") << "has.keys" << QVariant(false);
        QTest::newRow("brand any beats the files")
            << base << QByteArray() << "debug" << object("{'any': {'rotation': false}}") << none
            << "boolFeature.rotation" << QVariant(false);
        // The debug entry gives rotation the value 1, which beats the "any" entry's false and
        // reads back as true.
        QTest::newRow("brand build type beats brand any")
            << base << QByteArray() << "debug"
            << object("{'any': {'rotation': false}, 'debug': {'rotation': 1}}") << none
            << "boolFeature.rotation" << QVariant(true);
        QTest::newRow("brand entries of another build type are ignored")
            << base << QByteArray() << "debug" << none
            << object("{'release': {'crash_report_key': 'release'}}") << "key.crash_report_key"
            << QVariant("base");
        // Both the "any" and the "staging" entries apply; this row checks only that the staging
        // key replaces the base's "base".
        QTest::newRow("brand keys merge")
            << base << QByteArray() << "staging" << none
            << object("{'any': {'analytics_write_key': 'w'}, 'staging': {'crash_report_key': 's'}}")
            << "key.crash_report_key" << QVariant("s");
        QTest::newRow("int setting") << base << QByteArray() << "debug" << none << none
                                     << "intSetting.sync_retry_attempts" << QVariant(qint64(3));
        QTest::newRow("int setting of the text 5 is nothing")
            << base << QByteArray() << "debug" << none << none << "intSetting.text_number"
            << QVariant();
        // 2.7 is expected to read back as 2: the fraction is cut toward zero, not rounded.
        QTest::newRow("int setting of a fraction is cut")
            << base << QByteArray() << "debug" << none << none << "intSetting.ratio"
            << QVariant(qint64(2));
        // Numbers beyond the 64-bit range are refused, not cast.
        QTest::newRow("int setting above 2^63 is nothing")
            << base << QByteArray() << "debug" << none << none << "intSetting.huge" << QVariant();
        QTest::newRow("int setting of 2^63 is nothing")
            << base << QByteArray() << "debug" << none << none << "intSetting.pow63" << QVariant();
        QTest::newRow("int setting of -2^63 fits")
            << base << QByteArray() << "debug" << none << none << "intSetting.minimum"
            << QVariant(std::numeric_limits<qint64>::min());
        // 9.2e18 seconds is within the 64-bit range yet is expected to come back as one year of
        // seconds.
        QTest::newRow("seconds near 2^63 count a year")
            << base << QByteArray() << "debug" << none << none
            << "seconds.sync_retry_interval_seconds"
            << QVariant(qint64(365 * 24 * 3600));
        // -5 seconds is expected to be raised to 0 rather than refused.
        QTest::newRow("negative seconds count 0") << base << QByteArray() << "debug" << none << none
                                                  << "seconds.negative" << QVariant(qint64(0));
        QTest::newRow("seconds beyond the range are nothing")
            << base << QByteArray() << "debug" << none << none << "seconds.huge" << QVariant();
        QTest::newRow("absent int setting is nothing")
            << base << QByteArray() << "debug" << none << none << "intSetting.missing"
            << QVariant();
        QTest::newRow("text is not a true boolean")
            << base << QByteArray() << "debug" << none << none << "boolSetting.text_number"
            << QVariant(false);
        QTest::newRow("absent boolean is NO") << base << QByteArray() << "debug" << none << none
                                              << "boolFeature.tell_friends" << QVariant(false);
        // sync_prefetch_artwork is false in the base, yet hasSetting is expected to report it as
        // present.
        QTest::newRow("presence counts even when false")
            << base << QByteArray() << "debug" << none << none << "hasSetting.sync_prefetch_artwork"
            << QVariant(true);
    }
    // The steps run in order: write the files, install the bundle, load the files, apply the brand
    // on top, then ask the row's question.
    void layering()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, overlay);
        QFETCH(QString, buildType);
        QFETCH(QVariantMap, brandFeatures);
        QFETCH(QVariantMap, brandKeys);
        QFETCH(QString, query);
        QFETCH(QVariant, expected);

        // Writes Info.json with the row's build type; the bundle's destructor at the end of this
        // function puts the main bundle back.
        FixtureBundle bundle(buildType);
        if (!base.isEmpty())
            bundle.write(QStringLiteral("config.json"), base);
        // The release overlay written here turns skip_login off, so the row fails if an overlay
        // for another build type is read.
        if (overlay == "<other>")
            bundle.write(QStringLiteral("config_release.json"),
                         json("{'features': {'skip_login': false}}"));
        else if (!overlay.isEmpty())
            bundle.write(QStringLiteral("config_%1.json").arg(buildType), overlay);
        bundle.install();

        // Loading before applying the brand puts the brand layers last, so they win over both
        // files.
        ConfigService::shared().loadConfig();
        // The brand is given its keys, its features and the name "acme", in that order.
        ConfigService::shared().applyBrand({brandKeys, brandFeatures, QStringLiteral("acme")});

        QCOMPARE(ask(query), expected);
    }

    void urlScheme_data()
    {
        QTest::addColumn<QString>("buildType");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("release") << "release" << "acme";
        QTest::newRow("staging") << "staging" << "acme-staging";
        QTest::newRow("debug") << "debug" << "acme-debug";
    }
    // Only the brand name and the build type are expected to matter: the bundle's Info.json says
    // debug, and the value is changed afterwards.
    void urlScheme()
    {
        QFETCH(QString, buildType);
        QFETCH(QString, scheme);
        FixtureBundle bundle(QStringLiteral("debug"));
        bundle.install();
        ConfigService::shared().applyBrand({{}, {}, QStringLiteral("acme")});
        // The build type is read afresh on every call.
        pt::Bundle::main().setInfoValue(QStringLiteral("PT_BUILD_TYPE"), buildType);
        // The expected scheme is the brand name alone for release and the name with "-staging" or
        // "-debug" added for the others.
        QCOMPARE(ConfigService::shared().customURLScheme(), scheme);
    }

    // Of the three entries, "broken" has secure as text and "odd" is a bare number; only "staging"
    // has the expected shape and is expected to remain.
    void endpointTableDropsMembersThatDoNotMap()
    {
        FixtureBundle bundle(QStringLiteral("debug"));
        bundle.write(QStringLiteral("config.json"), json("{'endpoint': 'staging'}"));
        bundle.write(QStringLiteral("endpoints.json"),
                     json("{'endpoints': {'staging': {'host': 'api.example.test', 'secure': true},"
                          " 'broken': {'host': 'b', 'secure': 'yes'}, 'odd': 7}}"));
        bundle.install();
        ConfigService::shared().loadConfig();

        const auto config = ConfigService::shared().config();
        QVERIFY(config);
        QCOMPARE(config->endpoints.endpoints.keys(), QStringList{"staging"});
        const auto current = config->currentEndpoint();
        QVERIFY(current);
        QCOMPARE(current->host, QStringLiteral("api.example.test"));
        QVERIFY(current->secure);
    }

    // Only the endpoint the configuration names is current: an unknown name, no name or an
    // empty table leaves none rather than another of the table's endpoints.
    void currentEndpointIsOnlyTheOneNamed_data()
    {
        // Each row writes config.json and endpoints.json; host is the expected current host, or an
        // empty string for none.
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("endpoints");
        QTest::addColumn<QString>("host");
        const QByteArray two = json("{'endpoints': {'staging': {'host': 's:2', 'secure': true},"
                                    " 'local': {'host': '127.0.0.1:1', 'secure': false}}}");
        QTest::newRow("unknown name") << json("{'endpoint': 'production'}") << two << QString();
        QTest::newRow("no name") << json("{'development': true}") << two << QString();
        QTest::newRow("known name") << json("{'endpoint': 'staging'}") << two << "s:2";
        QTest::newRow("empty table")
            << json("{'endpoint': 'production'}") << json("{'endpoints': {}}") << QString();
    }
    void currentEndpointIsOnlyTheOneNamed()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, endpoints);
        QFETCH(QString, host);
        FixtureBundle bundle(QStringLiteral("debug"));
        bundle.write(QStringLiteral("config.json"), config);
        bundle.write(QStringLiteral("endpoints.json"), endpoints);
        bundle.install();
        ConfigService::shared().loadConfig();
        const auto loaded = ConfigService::shared().config();
        QVERIFY(loaded);
        const auto current = loaded->currentEndpoint();
        // A missing endpoint is compared as an empty string, which matches the QString() in the
        // rows that expect none.
        QCOMPARE(current ? current->host : QString(), host);
    }

    void endpointsRoundTripToJson()
    {
        // Builds the table in code, writes it to JSON, reads it back, and checks both the JSON
        // shape and equality with the original.
        Endpoints table;
        table.endpoints.insert(QStringLiteral("local"), Endpoint{QStringLiteral("h:1"), false});
        const auto written = pt::JsonMapper::toJson(table);
        QVERIFY(written.ok());
        // The JSON shape is checked field by field: an object under "endpoints", keyed by name,
        // with host and secure.
        QCOMPARE(written.value().value("endpoints").toObject().value("local").toObject(),
                 (QJsonObject{{"host", "h:1"}, {"secure", false}}));
        const auto back = pt::JsonMapper::fromJson<Endpoints>(written.value());
        QVERIFY(back.ok());
        // Compares through Endpoints' equality operator, so every mapped field must come back
        // unchanged.
        QCOMPARE(back.value(), table);
    }

    // The files the application ships: the local endpoint and every sync setting.
    void shippedBundle()
    {
        // Uses the real bundle, not a temporary one; the build type it ships with is expected to
        // be debug.
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        QCOMPARE(ConfigService::buildType(), QStringLiteral("debug"));
        ConfigService::shared().loadConfig();
        const auto config = ConfigService::shared().config();
        QVERIFY(config);
        QVERIFY(config->isDevelopment());
        // The keys section is expected to be present but empty, which differs from having no keys
        // section at all.
        QVERIFY(config->keys && config->keys->isEmpty());
        const auto endpoint = config->currentEndpoint();
        QVERIFY(endpoint);
        QCOMPARE(endpoint->host, QStringLiteral("127.0.0.1:8080"));
        QVERIFY(!endpoint->secure);
        QVERIFY(config->boolFeatureForKey(QStringLiteral("skip_login")));
        QCOMPARE(config->intSettingForKey(QStringLiteral("sync_ratelimit_seconds")), qint64(60));
        // Only the presence of each sync setting is checked, not its value; the key name is passed
        // as the failure message.
        for (const char *key : {"sync_allow_initial_mode", "sync_initial_blocksize",
                                "sync_subsequent_blocksize", "sync_retry_attempts",
                                "sync_retry_interval_seconds", "sync_prefetch_details",
                                "sync_prefetch_artwork"}) {
            QVERIFY2(config->hasSetting(QLatin1String(key)), key);
        }
    }
};

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
