#include "Api/ApiTestEnvironment.h"
#include "Platform/Security/PasswordEncryption.h"
#include "Platform/Security/SecureStore.h"
#include "Services/API/APIHelper.h"
#include "Services/Account/AccountAPI.h"
#include "Services/Account/AccountService.h"

#include <QLoggingCategory>
#include <mutex>
#include <thread>

using namespace pt;
using namespace std::chrono_literals;
using Env = pt::test::ApiTestEnvironment;

namespace {

constexpr int kRequests = 12;

quint64 derivations()
{
    return PasswordEncryption::keyDerivationCount();
}

// Validation requests started together from worker threads, as the sync queue, the task worker
// and the global queue start theirs; answers how many reached the server with `token`.
int backgroundRequestsCarrying(brandserver::BrandServer &server, const QString &token)
{
    server.clearRequests();
    std::mutex mutex; // guards promises; the starting threads append, the test thread reads
    QList<Promise<void>> promises;
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i) {
        threads.emplace_back([&] {
            Promise<void> promise = AccountAPI().v1_validate();
            std::lock_guard lock(mutex);
            promises.append(promise);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (const Promise<void> &promise : promises) {
        if (!test::settle(promise))
            return -1;
    }
    int carrying = 0;
    for (const auto &request : server.requests(QStringLiteral("/auth/validate")))
        carrying += !token.isEmpty() && request.header(APIHelper::TokenHeader) == token.toUtf8();
    return carrying;
}

// The stored token replaced by a container sealed elsewhere, as another device's session or a
// restore would leave it: nothing in this process has its keys yet.
void storeContainerSealedElsewhere(const QString &token)
{
    const auto item =
        SecureStore::standard()->read(Env::BundleIdentifier, SecureDataService::ItemName);
    QVERIFY(item && item.value());
    const auto container =
        PasswordEncryption::encrypt(token.toUtf8(), QString::fromUtf8(*item.value()));
    QVERIFY(container);
    const AccountPtr stored = AccountService().account();
    QVERIFY(stored);
    stored->setEncryptedAuthenticationToken(container.value());
    QCOMPARE(RecordStore::save(stored), SaveResult::Succeeded);
}

} // namespace

class TestTokenKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        HttpClient::setDefaultTimeout(5s);
    }
    void init()
    {
        m_server.clearRequests();
        AccountService::setMembershipRefresh(nullptr);
        m_env.emplace(m_server);
        SecureDataService::shared().forgetTokenKeys();
    }
    void cleanup() { m_env.reset(); }

    void signInDerivesOnceForEveryLaterRequest()
    {
        const quint64 before = derivations();
        const auto signIn =
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword);
        QVERIFY(test::settle(signIn) && signIn.isFulfilled());
        // Sealing the token derived its keys; the membership request already reused them.
        QCOMPARE(derivations() - before, 1u);

        QCOMPARE(backgroundRequestsCarrying(m_server, Env::DemoToken), kRequests);
        QCOMPARE(backgroundRequestsCarrying(m_server, Env::DemoToken), kRequests);
        QCOMPARE(derivations() - before, 1u);
    }

    void aStoredContainerFromElsewhereIsDerivedOnce()
    {
        QVERIFY(Env::storeAccount(QStringLiteral("1001"), Env::DemoEmail, Env::DemoToken));
        // It changes twice: each time the kept keys open nothing, and the new container's keys
        // are derived once.
        for (const QString &token :
             {QStringLiteral("second-token"), QStringLiteral("third-token")}) {
            storeContainerSealedElsewhere(token);
            const quint64 before = derivations();
            QCOMPARE(backgroundRequestsCarrying(m_server, token), kRequests);
            QCOMPARE(backgroundRequestsCarrying(m_server, token), kRequests);
            QCOMPARE(derivations() - before, 1u);
        }
    }

    void signOutDropsTheKeys()
    {
        QVERIFY(Env::storeAccount(QStringLiteral("1001"), Env::DemoEmail, Env::DemoToken));
        const QByteArray container = AccountService().account()->encryptedAuthenticationToken();
        QCOMPARE(backgroundRequestsCarrying(m_server, Env::DemoToken), kRequests);

        AccountService().signout();
        QCOMPARE(backgroundRequestsCarrying(m_server, Env::DemoToken), 0);
        // The signed-out token's container needs its keys derived again to be opened.
        const quint64 before = derivations();
        QCOMPARE(SecureDataService::shared().decryptPlaintextError(container), Env::DemoToken);
        QCOMPARE(derivations() - before, 1u);
    }

    void aProfileWithoutTokenDropsTheKeys()
    {
        QVERIFY(Env::storeAccount(QStringLiteral("1001"), Env::DemoEmail, Env::DemoToken));
        const QByteArray container = AccountService().account()->encryptedAuthenticationToken();
        QCOMPARE(backgroundRequestsCarrying(m_server, Env::DemoToken), kRequests);

        auto copy = RecordStore::make<Account>();
        copy->setIdentifier(QStringLiteral("1001"));
        copy->setAccount(Env::DemoEmail);
        copy->setCustomerIdentifier(QStringLiteral("42"));
        copy->setServerCreatedAt(QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC));
        copy->setServerUpdatedAt(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
        QVERIFY(AccountService().handleUpdatedAccount(copy));
        QVERIFY(!AccountService().hasActiveAccount());
        const quint64 before = derivations();
        QCOMPARE(SecureDataService::shared().decryptPlaintextError(container), Env::DemoToken);
        QCOMPARE(derivations() - before, 1u);
    }

    // A changed byte fails after one derivation and leaves the stored token's keys in place.
    void aForgedContainerLeavesTheKeptKeys()
    {
        QVERIFY(Env::storeAccount(QStringLiteral("1001"), Env::DemoEmail, Env::DemoToken));
        QByteArray forged = AccountService().account()->encryptedAuthenticationToken();
        forged[40] = char(forged.at(40) ^ 0x01);
        QCOMPARE(backgroundRequestsCarrying(m_server, Env::DemoToken), kRequests);

        const quint64 before = derivations();
        QLoggingCategory::setFilterRules(
            QStringLiteral("pt.security.warning=false\npt.account.warning=false"));
        QVERIFY(!SecureDataService::shared().decryptPlaintextError(forged));
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(derivations() - before, 1u);
        QCOMPARE(backgroundRequestsCarrying(m_server, Env::DemoToken), kRequests);
        QCOMPARE(derivations() - before, 1u);
    }

    void aNewPasswordTextOpensNothingWithTheKeptKeys()
    {
        QVERIFY(Env::storeAccount(QStringLiteral("1001"), Env::DemoEmail, Env::DemoToken));
        QCOMPARE(backgroundRequestsCarrying(m_server, Env::DemoToken), kRequests);
        // Replaced behind the service's back, as another process would.
        QVERIFY(!SecureStore::standard()->write(Env::BundleIdentifier, SecureDataService::ItemName,
                                                QByteArrayLiteral("AAAAAAAAAAAAAAAAAAAAAA==")));
        // Every request fails alike; a warning each would bury the test's output.
        QLoggingCategory::setFilterRules(
            QStringLiteral("pt.security.warning=false\npt.account.warning=false"));
        QCOMPARE(backgroundRequestsCarrying(m_server, Env::DemoToken), 0);
        QLoggingCategory::setFilterRules(QString());
    }

private:
    brandserver::BrandServer m_server;
    std::optional<test::ApiTestEnvironment> m_env;
};

QTEST_MAIN(TestTokenKeys)
#include "tst_tokenkeys.moc"
