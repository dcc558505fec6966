/*
 * Tests AccountService and AccountAPI against a scripted brand server. It covers sign-ins that
 * store, merge or replace the single Account row, sign-ins that cannot be stored, and sign-out,
 * including when the database cannot store it. It also covers token validation, profile refresh,
 * answers that arrive after the session changed, and the rule each API call settles by. Each test
 * runs in a fresh ApiTestEnvironment with cleared requests and scripts and no membership-refresh
 * hook; a script replaces the server's own answer for a path. outcomeOf reduces each promise to a
 * string compared with table data, and rawColumn reads SQL directly to check what reached disk.
 */
#include "Account/UnreadableSecureStore.h"
#include "Api/ApiTestEnvironment.h"
#include "App/LaunchDecision/LaunchDirector.h"
#include "App/SharedData.h"
#include "Membership/MembershipTestHelpers.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Services/API/APIHelper.h"
#include "Services/Account/AccountAPI.h"
#include "Services/Account/AccountService.h"

#include <QJsonArray>
#include <QScopeGuard>

using namespace pt;
using namespace pt::brandserver;
using namespace std::chrono_literals;
using Env = pt::test::ApiTestEnvironment;

namespace {

// Drives the promise with test::settle and names how it ended: "pending" if it never settled,
// "fulfilled", or "rejected:" followed by the error domain, e.g. "rejected:http". A rejection
// carrying no error gives "rejected:nothing".
template <typename T> QString outcomeOf(const Promise<T> &promise)
{
    if (!test::settle(promise))
        return QStringLiteral("pending");
    if (promise.isFulfilled())
        return QStringLiteral("fulfilled");
    const auto error = promise.error();
    return error ? QStringLiteral("rejected:%1").arg(error->domain)
                 : QStringLiteral("rejected:nothing");
}

// The second member the server knows; after that member signs in, the stored token must equal
// kLapsedToken.
const QString kLapsedEmail = QStringLiteral("lapsed@pulsetide.test");
const QString kLapsedToken = QStringLiteral("lapsed-token-8d3e1a7c2b9f4e60");

// Parses ISO 8601 text and converts it to UTC, so comparisons with stored dates are by instant.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Reads a column of the Account table straight through SQL, below the record layer, to see what
// reached disk. With no row the QVariant stays invalid, which isNull reports as true.
QVariant rawColumn(const QString &column)
{
    QVariant value;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement =
            db.prepare(QStringLiteral("SELECT \"%1\" FROM Account").arg(column));
        if (statement.step() == SqlStatement::Step::Row)
            value = statement.value(0);
    });
    return value;
}

// Wraps a user in the answer envelope; passing result false gives an answer that refuses while
// still carrying a user.
QByteArray userBody(const QJsonObject &user, bool result = true)
{
    return QJsonDocument(QJsonObject{{"result", result}, {"user", user}}).toJson();
}

// Gives the user object the server answers for the demo credentials, which tests edit and script
// back. The server is taken as const, so it is cast to reach members().
QJsonObject demoUser(const BrandServer &server)
{
    return const_cast<BrandServer &>(server)
        .members()
        .withCredentials(Env::DemoEmail, Env::DemoPassword)
        ->user;
}

} // namespace

class TestAccountService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // Every request in every test gives up after 5 s at most, which bounds the wait on held or
        // cut replies.
        HttpClient::setDefaultTimeout(5s);
    }
    void init()
    {
        m_server.clearRequests();
        m_server.clearScripts();
        // Tests install lambdas that capture their locals by reference; clearing the hook keeps
        // one from outliving its test.
        AccountService::setMembershipRefresh(nullptr);
        // A fresh environment per test, so each starts with no Account row unless it stores one.
        m_env.emplace(m_server);
    }
    void cleanup() { m_env.reset(); }

    void signInStoresTheServersAccount()
    {
        const auto signIn =
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword);
        QCOMPARE(outcomeOf(signIn), QStringLiteral("fulfilled"));
        // The membership is refreshed before the sign-in reports success.
        QCOMPARE(m_server.requests(QStringLiteral("/subscriptions/detail")).size(), 1);

        QCOMPARE(Env::accountRows(), 1);
        const AccountPtr stored = AccountService().account();
        QVERIFY(stored);
        QCOMPARE(stored->identifier(), QStringLiteral("1001")); // sent as a number
        QCOMPARE(stored->account(), Env::DemoEmail);
        QCOMPARE(stored->email(), Env::DemoEmail);
        QCOMPARE(stored->customerIdentifier(), QStringLiteral("42"));
        QCOMPARE(stored->postCode(), QStringLiteral("3000"));
        QCOMPARE(stored->firstName(), QStringLiteral("Demo"));
        QVERIFY(stored->middleName().isEmpty()); // null in the answer
        QCOMPARE(stored->dob(), utc("1990-04-12T00:00:00Z"));
        QCOMPARE(stored->serverCreatedAt(), utc("2023-01-15T09:30:00Z"));
        QCOMPARE(stored->serverUpdatedAt(), utc("2024-03-02T18:45:10Z"));
        QCOMPARE(stored->photoURL().path(), QStringLiteral("/media/profile.png"));
        QVERIFY(stored->cleartextAuthenticationToken().isEmpty());
        // The record holds no cleartext token; only the service's decryption yields it.
        QCOMPARE(AccountService().cleartextTokenForAccount(stored), Env::DemoToken);
        QVERIFY(AccountService().hasActiveAccount());

        // Dates as UTC text; the token only as the encrypted container.
        QCOMPARE(rawColumn(QStringLiteral("serverCreatedAt")).toString(),
                 QStringLiteral("2023-01-15T09:30:00Z"));
        QCOMPARE(rawColumn(QStringLiteral("dob")).toString(),
                 QStringLiteral("1990-04-12T00:00:00Z"));
        // The raw column must hold a sealed container: its first byte is checked against a fixed
        // value, and the cleartext token must not occur in it.
        const QByteArray sealed =
            rawColumn(QStringLiteral("encryptedAuthenticationToken")).toByteArray();
        QCOMPARE(sealed.at(0), char(3));
        QVERIFY(!sealed.contains(Env::DemoToken.toUtf8()));
    }

    void signInOfTheSameMemberMerges()
    {
        // The first sign-in creates the row whose stamps the second sign-in must keep.
        QVERIFY(test::settle(
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword)));
        // Age the stamps, with no live instance left to remember the old ones.
        QVERIFY(Env::accountRows() == 1);
        // Writes both stamps directly in SQL, so only a merge that reads the row back can keep
        // them.
        RecordStore::inDatabase([](Database &db) {
            db.execute(QStringLiteral("UPDATE Account SET createdAt = '2001-01-01T00:00:00Z', "
                                      "updatedAt = '2001-01-01T00:00:00Z'"));
        });

        const auto again =
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword);
        QCOMPARE(outcomeOf(again), QStringLiteral("fulfilled"));
        QCOMPARE(Env::accountRows(), 1);
        const AccountPtr stored = AccountService().account();
        // createdAt survives from the old row while updatedAt moves forward, so the row was
        // updated in place, not replaced.
        QCOMPARE(stored->createdAt(), utc("2001-01-01T00:00:00Z"));
        QVERIFY(stored->updatedAt() > utc("2001-01-01T00:00:00Z"));
        QCOMPARE(AccountService().cleartextTokenForAccount(stored), Env::DemoToken);
    }

    void signInOfAnotherMemberLeavesOneRow()
    {
        // A different member's row already exists; the sign-in must replace it rather than add a
        // second row.
        QVERIFY(Env::storeAccount(QStringLiteral("77"), QStringLiteral("other@pulsetide.test"),
                                  QStringLiteral("other-token")));
        const auto signIn =
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword);
        QCOMPARE(outcomeOf(signIn), QStringLiteral("fulfilled"));
        QCOMPARE(Env::accountRows(), 1);
        QCOMPARE(AccountService().account()->identifier(), QStringLiteral("1001"));
    }

    // A sign-in that cannot be stored is no sign-in, and the member stored before stays. When
    // the device is at fault rather than the answer, the rejection says so: the e-mail and
    // password were right.
    void unstorableSignInRejectsAndKeepsThePreviousMember_data()
    {
        QTest::addColumn<QString>("fault"); // a key the answer lacks, or what the device lacks
        QTest::addColumn<QString>("outcome");
        QTest::newRow("answer without customer_id") << "customer_id"
                                                    << "rejected:nothing";
        QTest::newRow("answer without created_at") << "created_at"
                                                   << "rejected:nothing";
        QTest::newRow("token cannot be encrypted") << "keychain"
                                                   << "rejected:signin_not_saved";
        QTest::newRow("the disk is full") << "disk"
                                          << "rejected:signin_not_saved";
    }
    void unstorableSignInRejectsAndKeepsThePreviousMember()
    {
        QFETCH(QString, fault);
        QFETCH(QString, outcome);
        // The disk rows need an environment built with a third argument, which gives it a disk the
        // test can fill; the row is skipped when that disk cannot be mounted.
        if (fault == QLatin1String("disk")) {
            m_env.reset();
            m_env.emplace(m_server, test::BrandSetup{}, 4 * 1024 * 1024);
            if (!m_env->disk()->isMounted())
                QSKIP(qPrintable(m_env->disk()->whyNot()));
        }

        QVERIFY(Env::storeAccount(QStringLiteral("77"), QStringLiteral("other@pulsetide.test"),
                                  QStringLiteral("other-token")));
        // For the keychain and disk rows the fault names no key of the user, so remove changes
        // nothing and the answer is complete; the failure then comes from the device.
        QJsonObject user = demoUser(m_server);
        user.remove(fault);
        m_server.script("POST", QStringLiteral("/auth"), {.status = 200, .body = userBody(user)});
        bool membershipAsked = false;
        // Membership refresh follows only a stored sign-in, so it must never run here.
        AccountService::setMembershipRefresh([&membershipAsked] {
            membershipAsked = true;
            return Promise<void>::fulfilled();
        });

        // The locked keychain applies to the sign-in only. Resetting it afterwards sets the
        // standard store back to nullptr before the previous member's token is read.
        std::optional<ScopedSecureStore> locked;
        if (fault == QLatin1String("keychain"))
            locked.emplace(std::make_shared<UnreadableSecureStore>());
        // The disk fills after the previous member is stored, so only the new sign-in's writes
        // fail.
        if (fault == QLatin1String("disk"))
            QVERIFY(m_env->disk()->fill());
        const auto signIn =
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword);
        QCOMPARE(outcomeOf(signIn), outcome);
        locked.reset();

        QVERIFY(!membershipAsked);
        QCOMPARE(Env::accountRows(), 1);
        const AccountPtr stored = AccountService().account();
        QCOMPARE(stored->identifier(), QStringLiteral("77"));
        QCOMPARE(AccountService().cleartextTokenForAccount(stored), QStringLiteral("other-token"));
    }

    // The same member, signed out, with the account held in memory: a sign-in whose answer
    // cannot be stored changes nothing, in memory or on disk, and requests carry no token.
    void unstorableSignInOfTheHeldMemberChangesNothing_data()
    {
        QTest::addColumn<QString>("missingKey");
        QTest::newRow("answer without customer_id") << "customer_id";
        QTest::newRow("answer without created_at") << "created_at";
    }
    void unstorableSignInOfTheHeldMemberChangesNothing()
    {
        QFETCH(QString, missingKey);
        // Sign in, then sign out: the account stays held in memory and on disk, with no token.
        QVERIFY(test::settle(
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword)));
        AccountService().signout();
        const AccountPtr held = AccountService().account();
        QVERIFY(held && held->encryptedAuthenticationToken().isEmpty());
        const QString customer = held->customerIdentifier();
        const QDateTime serverCreatedAt = held->serverCreatedAt();

        QJsonObject user = demoUser(m_server);
        user.remove(missingKey);
        m_server.script("POST", QStringLiteral("/auth"), {.status = 200, .body = userBody(user)});
        const auto signIn =
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword);
        QCOMPARE(outcomeOf(signIn), QStringLiteral("rejected:nothing"));

        // The same object is still held, and none of its fields took values from the rejected
        // answer.
        QCOMPARE(AccountService().account(), held);
        QVERIFY(held->encryptedAuthenticationToken().isEmpty());
        QCOMPARE(held->customerIdentifier(), customer);
        QCOMPARE(held->serverCreatedAt(), serverCreatedAt);
        QVERIFY(!AccountService().hasActiveAccount());
        QVERIFY(!APIHelper::managerWithVersion(1).headers().contains("TOKEN"));
        QVERIFY(rawColumn(QStringLiteral("encryptedAuthenticationToken")).isNull());
    }

    void refusedSignInStoresNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Status 0 leaves /auth unscripted, so the server's own answer to the wrong password "x"
        // is used.
        QTest::newRow("wrong password") << 0 << QByteArray();
        QTest::newRow("result false with a user")
            << 200 << QByteArray("{\"result\": false, \"user\": {\"id\": 1001}}");
        QTest::newRow("server error") << 500 << QByteArray("{\"result\": true}");
    }
    void refusedSignInStoresNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        if (status)
            m_server.script("POST", QStringLiteral("/auth"), {.status = status, .body = body});
        const auto signIn =
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, QStringLiteral("x"));
        QCOMPARE(outcomeOf(signIn), QStringLiteral("rejected:nothing"));
        // Not even the answer with result false that still carries a user leaves a row.
        QCOMPARE(Env::accountRows(), 0);
        QVERIFY(!AccountService().hasActiveAccount());
    }

    void signInWaitsForTheMembershipWhateverItsOutcome_data()
    {
        QTest::addColumn<bool>("membershipSucceeds");
        QTest::newRow("membership fetched") << true;
        QTest::newRow("membership failed") << false;
    }
    void signInWaitsForTheMembershipWhateverItsOutcome()
    {
        QFETCH(bool, membershipSucceeds);
        // A promise the test settles by hand; the hook reaches it by reference, and it lives for
        // the whole test.
        auto membership = Promise<void>::pending();
        AccountService::setMembershipRefresh([&] { return membership.promise; });

        const auto signIn =
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword);
        // The account becomes active before the sign-in settles; 50 ms later the sign-in must
        // still be pending, waiting on the membership.
        QTRY_VERIFY_WITH_TIMEOUT(AccountService().hasActiveAccount(), 5000);
        test::spin(50);
        QVERIFY(signIn.isPending());
        if (membershipSucceeds)
            membership.fulfil();
        else
            membership.reject();
        // Either outcome of the membership lets the sign-in fulfil with the signed-in member.
        QCOMPARE(outcomeOf(signIn), QStringLiteral("fulfilled"));
        QCOMPARE((*signIn.value())->identifier(), QStringLiteral("1001"));
    }

    void signOutKeepsTheRowWithoutToken()
    {
        QVERIFY(test::settle(
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword)));
        AccountService().signout();

        QVERIFY(!AccountService().hasActiveAccount());
        const AccountPtr stored = AccountService().account();
        QVERIFY(stored);
        QCOMPARE(stored->account(), Env::DemoEmail);
        // Sign-out clears the token column but keeps the row, so the e-mail is still known.
        QVERIFY(rawColumn(QStringLiteral("encryptedAuthenticationToken")).isNull());
        QVERIFY(!APIHelper::managerWithVersion(1).headers().contains("TOKEN"));
    }

    // The database cannot store the sign-out: this run is signed out at once whatever it does,
    // and the next start stores it when the sign-out could be noted.
    void signOutTheDatabaseCannotStore_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("outcome");
        QTest::newRow("the database refuses the row")
            << "refused" << int(AccountService::SignOut::NextStart);
        QTest::newRow("the disk is full") << "full" << int(AccountService::SignOut::ThisRunOnly);
    }
    void signOutTheDatabaseCannotStore()
    {
        QFETCH(QString, fault);
        QFETCH(int, outcome);
        // As in the unstorable sign-in test, the full-disk row needs the environment with a disk
        // it can fill.
        if (fault == QLatin1String("full")) {
            m_env.reset();
            m_env.emplace(m_server, test::BrandSetup{}, 4 * 1024 * 1024);
            if (!m_env->disk()->isMounted())
                QSKIP(qPrintable(m_env->disk()->whyNot()));
        }
        QVERIFY(test::settle(
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword)));
        // The sealed token as the sign-in stored it; the failed sign-out must leave exactly these
        // bytes.
        const QByteArray token =
            rawColumn(QStringLiteral("encryptedAuthenticationToken")).toByteArray();
        QVERIFY(!token.isEmpty());
        if (fault == QLatin1String("full")) {
            QVERIFY(m_env->disk()->fill());
        } else {
            bool refusing = false;
            // A trigger that aborts every UPDATE of Account makes the sign-out's write of the row
            // fail, while the disk still takes other writes.
            RecordStore::inDatabase([&](Database &db) {
                refusing =
                    db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON "
                                              "Account BEGIN SELECT RAISE(ABORT, 'no'); END"));
            });
            QVERIFY(refusing);
        }

        // Exactly one SignedOutNotification must follow the sign-out, whatever the database did.
        int signedOutNotices = 0;
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            AccountService::SignedOutNotification,
            [&signedOutNotices](const Notification &) { ++signedOutNotices; });
        QCOMPARE(int(AccountService().signout()), outcome);

        // Signed out now: the music stops, no screen counts the member in, no request carries
        // the token.
        QCOMPARE(signedOutNotices, 1);
        QVERIFY(!AccountService().hasActiveAccount());
        QVERIFY(!APIHelper::managerWithVersion(1).headers().contains("TOKEN"));
        // With nobody signed in, a profile refresh settles without sending any request.
        m_server.clearRequests();
        QVERIFY(test::settle(AccountService().fetchLatestAccount()));
        QVERIFY(m_server.requests().isEmpty());
        // The failed write left the old token bytes in the column.
        QCOMPARE(rawColumn(QStringLiteral("encryptedAuthenticationToken")).toByteArray(), token);

        // The next start, with a disk that takes writes again.
        if (fault == QLatin1String("full")) {
            m_env->disk()->makeRoom();
        } else {
            RecordStore::inDatabase(
                [](Database &db) { QVERIFY(db.execute(QStringLiteral("DROP TRIGGER refuse"))); });
        }
        // Run as the next start would run it, now that writes succeed again.
        AccountService().finishPendingSignOut();
        if (outcome == int(AccountService::SignOut::NextStart))
            QVERIFY(rawColumn(QStringLiteral("encryptedAuthenticationToken")).isNull());
        else // nothing could note it: the token stays where the full disk left it
            QCOMPARE(rawColumn(QStringLiteral("encryptedAuthenticationToken")).toByteArray(),
                     token);
        // In both cases the pending sign-out marker is gone from the user defaults afterwards.
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("v1_pendingSignOut")));

        // Signing in again counts, whatever this run refused.
        QVERIFY(test::settle(
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword)));
        QVERIFY(AccountService().hasActiveAccount());
        QVERIFY(APIHelper::managerWithVersion(1).headers().contains("TOKEN"));
    }

    void validation_data()
    {
        // signedIn picks the demo token or "revoked" as the stored token. Status 0 leaves the
        // validate path unscripted, so the server judges the token, and cut makes the server drop
        // the connection. Only a refused token rejects and posts a notice; a server error or a cut
        // connection counts as valid.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("notices");

        QTest::newRow("token accepted") << true << 0 << false << "fulfilled" << 0;
        QTest::newRow("token refused") << false << 0 << false << "rejected:nothing" << 1;
        QTest::newRow("server error") << true << 500 << false << "fulfilled" << 0;
        QTest::newRow("connection cut") << true << 200 << true << "fulfilled" << 0;
    }
    void validation()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(bool, cut);
        QFETCH(QString, outcome);
        QFETCH(int, notices);

        QVERIFY(Env::storeAccount(QStringLiteral("1001"), Env::DemoEmail,
                                  signedIn ? Env::DemoToken : QStringLiteral("revoked")));
        if (status)
            m_server.script("GET", QStringLiteral("/auth/validate"),
                            {.status = status, .body = "{}", .cutConnection = cut});
        int posted = 0;
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            AccountService::AccountInvalidNotification, [&posted](const Notification &notice) {
                // The invalid-account notice is posted with no object attached.
                QVERIFY(!notice.object.isValid());
                ++posted;
            });

        QCOMPARE(outcomeOf(AccountService().validateSignIn()), outcome);
        // Gives a queued notice time to arrive before the count is checked.
        test::spin(20);
        QCOMPARE(posted, notices);
        QVERIFY(AccountService().hasActiveAccount()); // only the screens sign out
        // Validation sends the stored token, whether refused or not, in the TOKEN header.
        QCOMPARE(m_server.requests(QStringLiteral("/auth/validate")).first().header("TOKEN"),
                 (signedIn ? Env::DemoToken : QStringLiteral("revoked")).toUtf8());
    }

    void profileRefreshNeedsASignedInAccount_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("no account") << false;
        QTest::newRow("signed out") << true;
    }
    void profileRefreshNeedsASignedInAccount()
    {
        QFETCH(bool, stored);
        // The account is stored with no token, that is, signed out.
        if (stored)
            QVERIFY(Env::storeAccount(QStringLiteral("1001"), Env::DemoEmail, std::nullopt));
        // Without a signed-in account the refresh fulfils without touching the server.
        QCOMPARE(outcomeOf(AccountService().fetchLatestAccount()), QStringLiteral("fulfilled"));
        test::spin(20);
        QVERIFY(m_server.requests().isEmpty());
    }

    void profileRefresh_data()
    {
        // The city column is what the stored account shows afterwards. It is Shelbyville when the
        // new city is applied and Springfield, the demo user's own, when an answer without a token
        // is applied. It stays Old Town when nothing from the answer is stored.
        QTest::addColumn<QString>("change"); // what the answer does to the demo user
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("city");
        QTest::addColumn<bool>("signedIn");

        QTest::newRow("new city") << "city"
                                  << "fulfilled"
                                  << "Shelbyville" << true;
        QTest::newRow("no token in the answer") << "dropToken"
                                                << "fulfilled"
                                                << "Springfield" << false;
        QTest::newRow("refused") << "refuse"
                                 << "rejected:nothing"
                                 << "Old Town" << true;
        QTest::newRow("user not mappable") << "list"
                                           << "rejected:mapping"
                                           << "Old Town" << true;
        QTest::newRow("server error") << "error"
                                      << "rejected:http"
                                      << "Old Town" << true;
    }
    void profileRefresh()
    {
        QFETCH(QString, change);
        QFETCH(QString, outcome);
        QFETCH(QString, city);
        QFETCH(bool, signedIn);

        const AccountPtr stored =
            Env::storeAccount(QStringLiteral("1001"), Env::DemoEmail, Env::DemoToken);
        stored->setCity(QStringLiteral("Old Town"));
        QCOMPARE(RecordStore::save(stored), SaveResult::Succeeded);

        QJsonObject user = demoUser(m_server);
        QByteArray body;
        int status = 200;
        if (change == QLatin1String("city")) {
            user.insert(QStringLiteral("city"), QStringLiteral("Shelbyville"));
            body = userBody(user);
        } else if (change == QLatin1String("dropToken")) {
            user.remove(QStringLiteral("token"));
            body = userBody(user);
        } else if (change == QLatin1String("refuse")) {
            body = userBody(user, false);
        } else if (change == QLatin1String("list")) {
            // A user given as an array cannot be mapped to an account.
            body = "{\"result\": true, \"user\": [1]}";
        } else {
            status = 503;
            body = "{}";
        }
        const QString path = QStringLiteral("/users/1001/profile");
        m_server.script("GET", path, {.status = status, .body = body});
        // Every failing refresh logs the critical line, and mapping and HTTP failures also log one
        // starting with "Error: ". ignoreMessage marks these as expected, and the test fails if
        // they are missing.
        if (outcome != QLatin1String("fulfilled")) {
            QTest::ignoreMessage(QtCriticalMsg, "Unable to retrieve latest account");
            if (outcome != QLatin1String("rejected:nothing"))
                QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Error: "));
        }

        QCOMPARE(outcomeOf(AccountService().fetchLatestAccount()), outcome);
        // Exactly one request reached the path, whichever way the answer went.
        QCOMPARE(m_server.requests(path).size(), 1);
        QCOMPARE(Env::accountRows(), 1);
        QCOMPARE(AccountService().account()->city(), city);
        QCOMPARE(AccountService().hasActiveAccount(), signedIn);
    }

    // An answer that stores the account belongs to the session that asked for it: when a
    // sign-out or another member's sign-in came while it was on its way, it changes nothing,
    // neither now nor at the next start.
    void lateAnswerChangesNothing_data()
    {
        QTest::addColumn<QString>("answer");    // the answer held back
        QTest::addColumn<QString>("meanwhile"); // what the member does while it is held
        QTest::addColumn<QString>("signedIn");  // who is signed in afterwards; empty: nobody

        QTest::newRow("profile after sign-out") << "profile"
                                                << "signOut"
                                                << "";
        QTest::newRow("profile after another member's sign-in") << "profile"
                                                                << "otherMember"
                                                                << "1002";
        QTest::newRow("password update after sign-out") << "passwordUpdate"
                                                        << "signOut"
                                                        << "";
        QTest::newRow("sign-in after another member's sign-in") << "signIn"
                                                                << "otherMember"
                                                                << "1002";
    }
    void lateAnswerChangesNothing()
    {
        QFETCH(QString, answer);
        QFETCH(QString, meanwhile);
        QFETCH(QString, signedIn);

        // Profile and password-update answers need the demo member signed in first; for the held
        // sign-in, nobody is signed in.
        if (answer != QLatin1String("signIn")) {
            QVERIFY(test::settle(AccountService().authenticateWithCleartextPassword(
                Env::DemoEmail, Env::DemoPassword)));
            QVERIFY(AccountService().hasActiveAccount());
        }
        // The gate holds the scripted reply once until it is opened. The scope guard opens it on
        // any exit, so a failed check does not leave the request hanging.
        const auto gate = std::make_shared<ReplyGate>();
        const auto openGate = qScopeGuard([gate] { gate->open(); });
        ScriptedReply held{.heldBy = gate, .times = 1};
        // Each branch copies its promise into lateSettled, which settles it only after the gate
        // opens.
        std::function<bool()> lateSettled;
        QString path;
        if (answer == QLatin1String("profile")) {
            path = QStringLiteral("/users/1001/profile");
            m_server.script("GET", path, held);
            const auto late = AccountService().fetchLatestAccount();
            lateSettled = [late] { return test::settle(late); };
        } else if (answer == QLatin1String("passwordUpdate")) {
            // The reset token T forms the path; the held answer carries fresh-token, which must
            // never be stored.
            SharedData::shared().setValue(SharedData::ResetPasswordTokenKey, QStringLiteral("T"));
            path = QStringLiteral("/auth/T/password");
            held.status = 200;
            held.body =
                QJsonDocument(QJsonObject{{"result", true},
                                          {"update", QJsonObject{{"email", Env::DemoEmail},
                                                                 {"token", "fresh-token"}}}})
                    .toJson();
            m_server.script("POST", path, held);
            const auto late = AccountService().updatePassword(QStringLiteral("n3w pass"));
            lateSettled = [late] { return test::settle(late); };
        } else {
            path = QStringLiteral("/auth");
            m_server.script("POST", path, held);
            const auto late = AccountService().authenticateWithCleartextPassword(Env::DemoEmail,
                                                                                 Env::DemoPassword);
            lateSettled = [late] { return test::settle(late); };
        }
        // Waits until the server holds the request, so everything after it happens while the
        // answer is on its way.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(path).size(), 1, 5000);

        // Record notices and sign-out notices are counted from here, after the request has left.
        const test::RecordNoticeLog notices;
        int signedOutNotices = 0;
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            AccountService::SignedOutNotification,
            [&signedOutNotices](const Notification &) { ++signedOutNotices; });
        // Every row signs out; the otherMember rows then sign in the lapsed member.
        AccountService().signout();
        if (meanwhile == QLatin1String("otherMember")) {
            const auto other = AccountService().authenticateWithCleartextPassword(
                kLapsedEmail, QStringLiteral("pulsetide-lapsed"));
            QCOMPARE(outcomeOf(other), QStringLiteral("fulfilled"));
        }
        // What the member did posts its notices first; the late answer adds none.
        QTRY_VERIFY(notices.entriesFor(QStringLiteral("Account")).contains("Any:Account"));
        // A snapshot of the Account notices once the member's own actions have posted theirs.
        const QStringList accountNotices = notices.entriesFor(QStringLiteral("Account"));
        const int signOuts = signedOutNotices;

        // The held answer now arrives and its promise settles.
        gate->open();
        QVERIFY(lateSettled());
        // The late answer posted no record notice and no sign-out notice.
        QCOMPARE(notices.entriesFor(QStringLiteral("Account")), accountNotices);
        QCOMPARE(signedOutNotices, signOuts);

        // As this run sees it, and as the next start reads the database.
        for (const bool relaunched : {false, true}) {
            // The second pass closes and reopens the storage, reading the database as the next
            // start would.
            if (relaunched) {
                StorageService::close();
                QVERIFY(StorageService().open());
            }
            QCOMPARE(Env::accountRows(), 1);
            const AccountPtr stored = AccountService().account();
            QVERIFY(stored);
            // With nobody signed in, the demo member's row remains without a token. Otherwise the
            // other member's row holds the lapsed member's token, not the one from the late
            // answer.
            if (signedIn.isEmpty()) {
                QCOMPARE(stored->identifier(), QStringLiteral("1001"));
                QVERIFY(rawColumn(QStringLiteral("encryptedAuthenticationToken")).isNull());
            } else {
                QCOMPARE(stored->identifier(), signedIn);
                QCOMPARE(AccountService().cleartextTokenForAccount(stored), kLapsedToken);
            }
            // Launch asks for login exactly when nobody is signed in.
            const auto launch = LaunchDirector().launch();
            QVERIFY(launch.isFulfilled());
            QCOMPARE(launch.value()->requiresLogin, signedIn.isEmpty());
        }
    }

    // Each call of the account resource settles by its own row of the rules.
    void accountCallsSettle_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");

        // refused is an envelope with result false; unmappable has a string where a user object is
        // expected.
        const QByteArray refused = "{\"result\": false}";
        const QByteArray unmappable = "{\"result\": true, \"user\": \"me\"}";
        // authenticate and fetch settle by the same three rules.
        for (const char *call : {"authenticate", "fetch"}) {
            const QString name = QString::fromLatin1(call);
            QTest::addRow("%s: transport failure", call)
                << name << 502 << QByteArray("{}") << "rejected:http";
            QTest::addRow("%s: envelope not valid", call)
                << name << 200 << refused << "rejected:nothing";
            QTest::addRow("%s: payload not mappable", call)
                << name << 200 << unmappable << "rejected:mapping";
        }
        // validate differs: a transport failure still fulfils, and result 1 is accepted as valid.
        QTest::newRow("validate: transport failure")
            << "validate" << 502 << QByteArray("{}") << "fulfilled";
        QTest::newRow("validate: envelope not valid")
            << "validate" << 200 << refused << "rejected:nothing";
        QTest::newRow("validate: valid")
            << "validate" << 200 << QByteArray("{\"result\": 1}") << "fulfilled";
    }
    void accountCallsSettle()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);

        // The same reply is scripted on all three paths, so whichever call runs meets it.
        const ScriptedReply reply{.status = status, .body = body};
        m_server.script("POST", QStringLiteral("/auth"), reply);
        m_server.script("GET", QStringLiteral("/users/1001/profile"), reply);
        m_server.script("GET", QStringLiteral("/auth/validate"), reply);

        // AccountAPI is called directly, without the storing that AccountService adds.
        const AccountAPI api;
        if (call == QLatin1String("authenticate"))
            QCOMPARE(outcomeOf(api.v1_authenticateCleartextPassword(Env::DemoEmail, "pw")),
                     outcome);
        else if (call == QLatin1String("fetch"))
            QCOMPARE(outcomeOf(api.v1_fetchAccount(QStringLiteral("1001"))), outcome);
        else
            QCOMPARE(outcomeOf(api.v1_validate()), outcome);
    }

    void requestsOfTheAccountResource()
    {
        const AccountAPI api;
        // The password holds a plus and a space, which must reach the JSON body unchanged.
        QVERIFY(test::settle(api.v1_authenticateCleartextPassword(Env::DemoEmail, "p+w d")));
        QVERIFY(test::settle(api.v1_fetchAccount(QStringLiteral("1001"))));

        const auto requests = m_server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].path, QStringLiteral("/auth"));
        QCOMPARE(requests[0].jsonBody(),
                 (QJsonObject{{"email", Env::DemoEmail}, {"password", "p+w d"}}));
        QCOMPARE(requests[1].method, QByteArray("GET"));
        QCOMPARE(requests[1].path, QStringLiteral("/users/1001/profile"));
        // The profile fetch is a GET with no body.
        QVERIFY(requests[1].body.isEmpty());
    }

private:
    BrandServer m_server;
    std::optional<test::ApiTestEnvironment> m_env;
};

QTEST_MAIN(TestAccountService)
#include "tst_accountservice.moc"
