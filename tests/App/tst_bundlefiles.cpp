/*
 * Checks that start-up, reading a copy of the shipped bundle kept in a temporary directory,
 * reports each damaged or missing bundle file in one "Bundle file ..." warning and carries on.
 * Before each test, init copies the bundle files afresh. A test then damages, rewrites or removes
 * one of them, and loadAsStartUpDoes points the main bundle at the copy and loads configuration
 * and theme as start-up does. A BundleWarnings object made just before that call collects the
 * warnings. Afterwards, cleanup resets the services and points the bundle back at the source
 * directory.
 */
#include "App/AppDelegateHelper.h"
#include "App/AppServices.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Logging.h"
#include "Platform/Core/Reachability.h"
#include "Platform/Net/HttpError.h"
#include "Services/Account/AccountAPI.h"
#include "Services/Brand/BrandSetupService.h"
#include "Services/Config/ConfigService.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"
#include "tools/brand-server/BrandServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTemporaryDir>
#include <mutex>

namespace {

// The files of the shipped bundle that start-up reads.
const QStringList kBundleFiles{
    "Info.json",      "config.json", "config_debug.json",      "customer.json",
    "endpoints.json", "fonts.json",  "PulsetideIcons-back.svg"};

// Every "Bundle file ..." warning, from whichever thread writes it.
class BundleWarnings
{
public:
    // Installs the capture for as long as the object lives; it keeps only warning-level lines that
    // mention "Bundle file", so other messages never count against the one-warning checks.
    BundleWarnings()
    {
        // The callback may run on whichever thread logs, which is why each append takes the mutex.
        pt::Logging::setCapture([this](QtMsgType type, const QString &line) {
            if (type != QtWarningMsg || !line.contains(QLatin1String("Bundle file")))
                return;
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
        });
    }
    // Clears the capture and detaches every sink, so each test must make its own BundleWarnings
    // right before the load it watches.
    ~BundleWarnings()
    {
        pt::Logging::setCapture({});
        pt::Logging::detachAllSinks();
    }
    // Returns a copy taken under the lock, so the caller can go through it while other threads
    // still log.
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex; // guards m_lines; any thread that logs and the test
    QStringList m_lines;
};

} // namespace

class TestBundleFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test starts from reset configuration, the shared brand service and an intact copy of
    // every file in kBundleFiles.
    void init()
    {
        ConfigService::shared().reset();
        AppServices::setBrand(&BrandSetupService::shared());
        QVERIFY(m_bundle.isValid());
        const QDir source(pt::test::sourceBundleDir());
        for (const QString &name : kBundleFiles) {
            // QFile::copy does not overwrite an existing file, so the file a previous test damaged
            // is removed first.
            QFile::remove(m_bundle.filePath(name));
            QVERIFY(QFile::copy(source.filePath(name), m_bundle.filePath(name)));
        }
    }
    void cleanup()
    {
        // Points the bundle back at the source directory so nothing after this test reads the
        // damaged copy.
        AppServices::resetAll();
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
    }

    // One file of the bundle is damaged; start-up names it in one warning with the reason (and
    // the key whose value made it unusable), and carries on.
    void damagedFileIsNamedWithItsReason_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("contents");
        // The reason is matched as a substring of the warning, so it may be just the key whose
        // value was unusable, as in "development" or "keys".
        QTest::addColumn<QString>("reason");
        QTest::newRow("config truncated")
            << "config.json" << QByteArray("{\"development\": true, \"endp") << "not JSON";
        QTest::newRow("config development as text")
            << "config.json"
            << QByteArray("{\"development\": \"yes\", \"endpoint\": \"local\", \"keys\": {}}")
            << "development";
        QTest::newRow("config keys as a list")
            << "config.json" << QByteArray("{\"development\": true, \"keys\": []}") << "keys";
        QTest::newRow("config is a list")
            << "config.json" << QByteArray("[]") << "top level is not an object";
        QTest::newRow("overlay of the build type")
            << "config_debug.json" << QByteArray("{\"settings\": 5}") << "settings";
        QTest::newRow("endpoints truncated")
            << "endpoints.json" << QByteArray("{\"endpoints\": {\"local\": {") << "not JSON";
        QTest::newRow("endpoints of the wrong type")
            << "endpoints.json" << QByteArray("{\"endpoints\": []}") << "endpoints";
        QTest::newRow("one endpoint's flag as text")
            << "endpoints.json"
            << QByteArray("{\"endpoints\": {\"local\": {\"host\": \"h\", \"secure\": \"yes\"}}}")
            << "endpoint \"local\" is left out: secure";
        QTest::newRow("customer truncated")
            << "customer.json" << QByteArray("{\"name\": \"Pulse") << "not JSON";
        QTest::newRow("customer colour of the wrong type")
            << "customer.json" << QByteArray("{\"theme\": {\"primary_color_css\": 5}}")
            << "primary";
        QTest::newRow("fonts a list")
            << "fonts.json" << QByteArray("[1]") << "top level is not an object";
        QTest::newRow("font offset as text")
            << "fonts.json" << QByteArray("{\"DejaVu Sans\": \"two\"}")
            << "DejaVu Sans is not a number";
        QTest::newRow("information truncated")
            << "Info.json" << QByteArray("{\"PT_BUILD_TYPE\": \"deb") << "not JSON";
        QTest::newRow("build number as a list")
            << "Info.json" << QByteArray("{\"PT_BUILD_TYPE\": \"debug\", \"CFBundleVersion\": [1]}")
            << "CFBundleVersion is not text";
        // The expected reason also holds the fallback text, showing that start-up uses "0" instead
        // of the number 3.2 read as text.
        QTest::newRow("version as a number")
            << "Info.json"
            << QByteArray("{\"CFBundleDisplayName\": \"Pulsetide\", \"CFBundleIdentifier\": "
                          "\"com.pulsetide.Pulsetide\", \"CFBundleShortVersionString\": 3.2, "
                          "\"CFBundleVersion\": \"1\", \"PT_BUILD_TYPE\": \"debug\"}")
            << "CFBundleShortVersionString is not text; using CFBundleShortVersionString \"0\"";
        QTest::newRow("back indicator not a picture")
            << "PulsetideIcons-back.svg" << QByteArray("<svg viewBox=") << "no SVG picture";
    }
    void damagedFileIsNamedWithItsReason()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        QFile damaged(m_bundle.filePath(file));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(contents);
        damaged.close();

        // Made after the file is damaged and before the load, so only the load's warnings are
        // counted.
        BundleWarnings warnings;
        loadAsStartUpDoes();
        const QStringList lines = warnings.lines();
        // On failure, the message lists every captured line, which helps spot extra warnings.
        QVERIFY2(lines.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(
            lines.first().contains(QStringLiteral("Bundle file \"%1\" cannot be read").arg(file)),
            qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
    }

    // An information file that cannot be used gives stated texts, never empty ones or a number
    // read as text: what start-up prints and the requests send.
    void informationFallsBackToStatedTexts_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("versionLine");
        QTest::addColumn<QString>("buildType");
        // A truncated file gives no keys at all, so both numbers fall back to "0" and the build
        // type to "release".
        QTest::newRow("truncated")
            << QByteArray("{\"CFBundleVersion\": \"4") << "Version: 0, Build: 0"
            << "release";
        // Numbers where text is expected also become "0", while the valid text "debug" still sets
        // the build type.
        QTest::newRow("numbers") << QByteArray(
                                        "{\"CFBundleShortVersionString\": 3.2, "
                                        "\"CFBundleVersion\": 7, \"PT_BUILD_TYPE\": \"debug\"}")
                                 << "Version: 0, Build: 0"
                                 << "debug";
        QTest::newRow("build type missing")
            << QByteArray("{\"CFBundleShortVersionString\": \"2.3\", \"CFBundleVersion\": \"45\"}")
            << "Version: 2.3, Build: 45"
            << "release";
    }
    void informationFallsBackToStatedTexts()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, versionLine);
        QFETCH(QString, buildType);
        QFile info(m_bundle.filePath(QStringLiteral("Info.json")));
        QVERIFY(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
        info.write(contents);
        info.close();
        // trackLaunch runs under a temporary home for the rest of this test.
        pt::test::TempHome home;
        QStringList systemLog;
        // Collects what trackLaunch writes to the system log, where the version line is looked
        // for.
        pt::SystemLog::setCapture([&systemLog](const QString &line) { systemLog.append(line); });

        BundleWarnings warnings;
        pt::Bundle::main().setRoot(m_bundle.path());
        AppDelegateHelper().trackLaunch();
        // The capture is cleared before the checks because the lambda refers to the local
        // systemLog.
        pt::SystemLog::setCapture({});

        QCOMPARE(warnings.lines().size(), 1);
        QVERIFY2(systemLog.contains(versionLine), qPrintable(systemLog.join(QLatin1Char('\n'))));
        QCOMPARE(ConfigService::buildType(), buildType);
        // None of the rows writes CFBundleIdentifier, yet the identifier is still expected to be
        // "com.pulsetide.Pulsetide".
        QCOMPARE(pt::Bundle::main().infoString(QStringLiteral("CFBundleIdentifier")),
                 QStringLiteral("com.pulsetide.Pulsetide"));
    }

    // The shipped bundle with the current endpoint lost in one layer or another, and two
    // servers in the table: the one the base names and another that sorts first. Neither may
    // see a request (a sign-in would carry the password); one warning says what went wrong.
    void missingEndpointLeavesNoServer_data()
    {
        QTest::addColumn<QJsonValue>("base");    // "endpoint" of config.json; undefined: none
        QTest::addColumn<QJsonValue>("overlay"); // of config_debug.json; null: no overlay file
        QTest::addColumn<QString>("warning");
        // The two special values: undefined removes the "endpoint" key from the file, and null
        // deletes the overlay file altogether.
        const QJsonValue none(QJsonValue::Undefined);
        const QJsonValue noOverlay(QJsonValue::Null);
        // Every warning ends with this suffix. "aaa-staging" sorts before "production", so falling
        // back to the first table entry would send requests to the other server.
        const QString holds =
            QStringLiteral("; \"endpoints.json\" holds \"aaa-staging\", \"production\"; requests "
                           "have no server");
        QTest::newRow("overlay drops it")
            << QJsonValue("production") << none
            << "Bundle file \"config_debug.json\" names no \"endpoint\" and so drops the "
               "\"production\" that \"config.json\" names" +
                   holds;
        QTest::newRow("overlay names one the table lacks")
            << QJsonValue("production") << QJsonValue("live")
            << "Bundle file \"endpoints.json\" has no endpoint \"live\", the one "
               "\"config_debug.json\" names" +
                   holds;
        QTest::newRow("neither names one")
            << none << none
            << "Bundle file \"config_debug.json\" names no \"endpoint\" (nor does "
               "\"config.json\")" +
                   holds;
        QTest::newRow("base names none, no overlay")
            << none << noOverlay << "Bundle file \"config.json\" names no \"endpoint\"" + holds;
        QTest::newRow("base names one the table lacks, no overlay")
            << QJsonValue("live") << noOverlay
            << "Bundle file \"endpoints.json\" has no endpoint \"live\", the one "
               "\"config.json\" names" +
                   holds;
    }
    void missingEndpointLeavesNoServer()
    {
        QFETCH(QJsonValue, base);
        QFETCH(QJsonValue, overlay);
        QFETCH(QString, warning);
        // Two local servers, one for each table entry, each reached over plain HTTP through the
        // host and port given by entry.
        pt::brandserver::BrandServer named;
        pt::brandserver::BrandServer other;
        QVERIFY(named.start());
        QVERIFY(other.start());
        setEndpoint(QStringLiteral("config.json"), base);
        // A null overlay removes config_debug.json; QVERIFY requires that it existed.
        if (overlay.isNull())
            QVERIFY(QFile::remove(m_bundle.filePath(QStringLiteral("config_debug.json"))));
        else
            setEndpoint(QStringLiteral("config_debug.json"), overlay);
        const auto entry = [](const pt::brandserver::BrandServer &server) {
            return QJsonObject{{"host", QStringLiteral("127.0.0.1:%1").arg(server.port())},
                               {"secure", false}};
        };
        writeJson(QStringLiteral("endpoints.json"),
                  QJsonObject{{"endpoints", QJsonObject{{"production", entry(named)},
                                                        {"aaa-staging", entry(other)}}}});

        BundleWarnings warnings;
        loadAsStartUpDoes();
        QCOMPARE(warnings.lines().size(), 1);
        // endsWith checks the whole warning text, which differs in each row only before the shared
        // suffix.
        QVERIFY2(warnings.lines().first().endsWith(warning), qPrintable(warnings.lines().first()));

        // The requests run under a temporary home with storage open, so they get as far as
        // building a URL.
        pt::test::TempHome home;
        QVERIFY(StorageService().open());
        const auto signIn = AccountAPI().v1_authenticateCleartextPassword(
            QStringLiteral("demo@pulsetide.test"), QStringLiteral("pulsetide-demo"));
        const auto profile = AccountAPI().v1_fetchAccount(QStringLiteral("1"));
        // Both the sign-in and the profile fetch must settle within 10 seconds and be rejected
        // with InvalidUrl, because no server is named.
        for (const auto &call : {signIn, profile}) {
            QVERIFY(pt::test::waitForSettled(call, 10000));
            QVERIFY(call.isRejected());
            QCOMPARE(call.error()->code, int(pt::HttpError::InvalidUrl));
        }
        StorageService::close();
        // Neither server may have received anything, not even the password-bearing sign-in.
        QCOMPARE(named.requests().size(), 0);
        QCOMPARE(other.requests().size(), 0);

        // Reachability watches the general internet connection, not another endpoint's host.
        AppDelegateHelper helper;
        helper.trackReachability();
        QVERIFY(helper.responder());
        // With no current endpoint, the responder's host is empty, which means the general
        // internet connection is watched.
        QCOMPARE(helper.responder()->host(), QString());
    }

    // The untouched copy must give no warnings and must leave a current endpoint chosen.
    void intactBundleNamesNothing()
    {
        BundleWarnings warnings;
        loadAsStartUpDoes();
        QVERIFY2(warnings.lines().isEmpty(), qPrintable(warnings.lines().join(QLatin1Char('\n'))));
        QVERIFY(ConfigService::shared().config()->currentEndpoint());
    }

    // Missing files the application needs are named too; an overlay it can do without is not.
    void missingFiles_data()
    {
        QTest::addColumn<QString>("file");
        // The named flag says whether a missing file must produce a warning; the overlay and
        // fonts.json may be absent without one.
        QTest::addColumn<bool>("named");
        QTest::newRow("config") << "config.json" << true;
        QTest::newRow("endpoints") << "endpoints.json" << true;
        QTest::newRow("customer") << "customer.json" << true;
        QTest::newRow("information") << "Info.json" << true;
        QTest::newRow("overlay") << "config_debug.json" << false;
        QTest::newRow("fonts") << "fonts.json" << false;
    }
    void missingFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, named);
        QVERIFY(QFile::remove(m_bundle.filePath(file)));
        BundleWarnings warnings;
        loadAsStartUpDoes();
        // Only lines that quote this file's name are counted, so warnings about other files that
        // depend on it do not change the count.
        const QStringList lines = warnings.lines().filter(QStringLiteral("\"%1\"").arg(file));
        QCOMPARE(lines.size(), named ? 1 : 0);
        if (named)
            QVERIFY(lines.first().contains(QLatin1String("missing")));
    }

private:
    // Returns an empty object when the file cannot be opened or its top level is not a JSON
    // object.
    QJsonObject readJson(const QString &name) const
    {
        QFile file(m_bundle.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void writeJson(const QString &name, const QJsonObject &json)
    {
        QFile file(m_bundle.filePath(name));
        // If the open fails, QVERIFY records the failure and returns from this helper only, so the
        // caller carries on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(json).toJson());
    }
    // Sets the file's "endpoint", or takes it out for an undefined value.
    void setEndpoint(const QString &name, const QJsonValue &endpoint)
    {
        QJsonObject json = readJson(name);
        // Refuses to edit a file that read as empty, so a missing or unreadable file is not
        // replaced by a bare {"endpoint"} object.
        QVERIFY(!json.isEmpty());
        if (endpoint.isUndefined())
            json.remove(QStringLiteral("endpoint"));
        else
            json.insert(QStringLiteral("endpoint"), endpoint);
        writeJson(name, json);
    }

    // Sets the root first, because the load and the theme read from whatever root the main bundle
    // has at that moment.
    void loadAsStartUpDoes()
    {
        pt::Bundle::main().setRoot(m_bundle.path());
        AppDelegateHelper helper;
        helper.loadConfiguration();
        helper.applyTheme();
    }

    // One temporary directory serves every test; init refills it, and it is deleted along with the
    // test object.
    QTemporaryDir m_bundle;
};

// QTEST_MAIN builds the application object and runs every private slot, with init and cleanup
// around each test and each data row.
QTEST_MAIN(TestBundleFiles)
#include "tst_bundlefiles.moc"
