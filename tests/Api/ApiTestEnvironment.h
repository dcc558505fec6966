/*
 * Builds an isolated world for API tests: a temporary data home with the database open, a
 * temporary bundle whose JSON files point the current endpoint at the in-process fake brand
 * server, and the configuration and brand services reloaded from that bundle. BrandSetup holds
 * what a test may vary. The constructor opens storage and then calls configure, which writes four
 * bundle files before reloading ConfigService and then BrandService, applying the brand's layer
 * last. The destructor undoes this in reverse: it closes storage, points the bundle back at the
 * source directory and resets both services. The static helpers act on whatever database is open.
 */
#pragma once

#include "Platform/Core/Bundle.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Account/Account.h"
#include "Services/Account/SecureDataService.h"
#include "Services/Brand/BrandService.h"
#include "Services/Config/ConfigService.h"
#include "Services/Storage/StorageService.h"
#include "Support/DiskFaults.h"
#include "Support/TestSupport.h"
#include "tools/brand-server/BrandServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

namespace pt::test {

// What a test's bundle says about the server and the brand.
struct BrandSetup
{
    // Used both as config.json's "endpoint" and as the only key in endpoints.json, so the current
    // endpoint always names the host written there.
    QString endpointName = QStringLiteral("local");
    bool secure = false;
    QString host{}; // empty: the fake server
    // Maps endpoint names to customer identifiers; a setup naming only another endpoint leaves the
    // current one without a customer identifier.
    QJsonObject identifiers{{QStringLiteral("local"), QStringLiteral("demo-customer")}};
    QString buildType = QStringLiteral("debug");
    QString developmentRegion{}; // Info.json's "CFBundleDevelopmentRegion"; empty: none
    QJsonObject settings{};      // config.json's "settings"
};

// A fresh data home with the database open, a bundle whose current endpoint is the in-process
// fake brand server, and the configuration and brand loaded from that bundle.
class ApiTestEnvironment
{
public:
    // Shared fixture values; they go into the bundle's Info.json and into stored accounts.
    static inline const QString BundleIdentifier = QStringLiteral("com.pulsetide.tests");
    static inline const QString DemoEmail = QStringLiteral("demo@pulsetide.test");
    static inline const QString DemoPassword = QStringLiteral("pulsetide-demo");
    static inline const QString DemoToken = QStringLiteral("demo-token-5f2b8c1e9a7d4b6f");

    // With `diskBytes`, the data home lives on a small disk of its own (see DiskFaults.h).
    explicit ApiTestEnvironment(brandserver::BrandServer &server, BrandSetup setup = {},
                                qint64 diskBytes = 0)
        : m_server(server),
          m_home(diskBytes ? std::make_unique<TempHome>(diskBytes) : std::make_unique<TempHome>())
    {
        // On failure QVERIFY records it and returns from the constructor, so configure never runs
        // for that environment.
        QVERIFY(StorageService().open());
        configure(setup);
    }
    ~ApiTestEnvironment()
    {
        StorageService::close();
        // Runs before the members are destroyed, so the bundle root leaves the temporary directory
        // before that directory is deleted.
        Bundle::main().setRoot(sourceBundleDir());
        ConfigService::shared().reset();
        BrandService::shared().reset();
    }

    // Rewrites the bundle and reloads the configuration and the brand from it.
    void configure(const BrandSetup &setup)
    {
        const QString host =
            setup.host.isEmpty() ? QStringLiteral("127.0.0.1:%1").arg(m_server.port()) : setup.host;
        QJsonObject info{{"CFBundleIdentifier", BundleIdentifier},
                         {"CFBundleDisplayName", "Pulsetide"},
                         {"CFBundleShortVersionString", "2.3"},
                         {"CFBundleVersion", "45"},
                         {"PT_BUILD_TYPE", setup.buildType}};
        // The key is written only when a region is given, so an empty region means the key is
        // absent, not empty.
        if (!setup.developmentRegion.isEmpty())
            info.insert(QStringLiteral("CFBundleDevelopmentRegion"), setup.developmentRegion);
        write(QStringLiteral("Info.json"), info);
        write(QStringLiteral("config.json"), QJsonObject{{"development", true},
                                                         {"endpoint", setup.endpointName},
                                                         {"keys", QJsonObject{}},
                                                         {"features", QJsonObject{}},
                                                         {"settings", setup.settings}});
        // "secure" chooses https over http when URLs are built from this endpoint.
        const QJsonObject endpoint{{"host", host}, {"secure", setup.secure}};
        write(QStringLiteral("endpoints.json"),
              QJsonObject{{"endpoints", QJsonObject{{setup.endpointName, endpoint}}}});
        write(QStringLiteral("customer.json"),
              QJsonObject{{"name", "Pulsetide Demo"},
                          {"mobile_customer_id", "pulsetidedemo"},
                          {"identifiers", setup.identifiers},
                          {"keys", QJsonObject{{"any", QJsonObject{}}}},
                          {"features", QJsonObject{{"any", QJsonObject{}}}}});
        // Must come before the loads below, which read their files from the bundle root.
        Bundle::main().setRoot(m_bundle.path());
        ConfigService::shared().reset();
        ConfigService::shared().loadConfig();
        BrandService::shared().reset();
        BrandService::shared().loadBrandConfig();
        // The brand's configuration layer is applied only when a brand was loaded.
        if (const auto brand = BrandService::shared().brand())
            ConfigService::shared().applyBrand(brand->configLayer());
    }

    // A stored account whose token is the given text encrypted; a null token stores none.
    static AccountPtr storeAccount(const QString &identifier, const QString &email,
                                   const std::optional<QString> &token)
    {
        auto account = RecordStore::make<Account>();
        account->setIdentifier(identifier);
        account->setAccount(email);
        account->setEmail(email);
        account->setCustomerIdentifier(QStringLiteral("42"));
        account->setServerCreatedAt(QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC));
        account->setServerUpdatedAt(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
        if (token)
            account->setEncryptedAuthenticationToken(
                SecureDataService::shared().encryptPlaintextError(*token).value_or(QByteArray()));
        if (RecordStore::save(account) != SaveResult::Succeeded)
            return nullptr;
        return account;
    }

    SmallDisk *disk() const { return m_home->disk(); }

    // Counts rows in the Account table of the open database; stays -1 when the statement yields no
    // row.
    static int accountRows()
    {
        int rows = -1;
        RecordStore::inDatabase([&](Database &db) {
            SqlStatement statement = db.prepare(QStringLiteral("SELECT COUNT(*) FROM Account"));
            if (statement.step() == SqlStatement::Step::Row)
                rows = statement.value(0).toInt();
        });
        return rows;
    }

private:
    // Truncates, so calling configure again fully replaces each file. A failed open returns only
    // from this helper, and configure goes on.
    void write(const QString &name, const QJsonObject &json)
    {
        QFile file(m_bundle.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(json).toJson());
    }

    brandserver::BrandServer &m_server;
    std::unique_ptr<TempHome> m_home;
    // Deleted along with its files when the environment is destroyed.
    QTemporaryDir m_bundle;
};

// Waits for the promise; answers whether it settled.
template <typename T> bool settle(const Promise<T> &promise)
{
    // Waits up to 10000 ms; false means the promise was still pending when that time ran out.
    return waitForSettled(promise, 10000);
}

} // namespace pt::test
