/*
 * Tests the password reset flow against a local BrandServer that answers with scripted responses.
 * It checks four behaviours. The reset request names the app scheme for each build type. Each
 * failure of either reset call rejects with no error. A reset link stores its token in SharedData,
 * and that token drives the update call. The token from the update answer is kept only when its
 * e-mail matches the stored account exactly. It also checks which link shapes ResetLink accepts,
 * and that the update screen is shown only when the background-launch mark is set. init clears
 * recorded requests, scripts, SharedData and the presenter, so no row sees another's state.
 */
#include "Api/ApiTestEnvironment.h"
#include "App/AppServices.h"
#include "App/SharedData.h"
#include "Services/Account/AccountService.h"
#include "Services/Account/ResetLink.h"
#include "Services/Account/ResetPasswordAPI.h"

using namespace pt;
using namespace pt::brandserver;
using namespace std::chrono_literals;
using Env = pt::test::ApiTestEnvironment;

namespace {

// Turns a promise into a string, so QCOMPARE prints which way it ended. A promise that does not
// settle reads "pending"; a rejection is split by whether it carries an error.
template <typename T> QString outcomeOf(const Promise<T> &promise)
{
    if (!test::settle(promise))
        return QStringLiteral("pending");
    if (promise.isFulfilled())
        return QStringLiteral("fulfilled");
    return promise.error() ? QStringLiteral("rejected:error") : QStringLiteral("rejected:nothing");
}

QString storedResetToken()
{
    return SharedData::shared().value(SharedData::ResetPasswordTokenKey).toString();
}

// Builds the answer the update call parses: a true result plus the account's e-mail and new token.
QByteArray updateBody(const QString &email, const QString &token)
{
    return QJsonDocument(QJsonObject{{"result", true},
                                     {"update", QJsonObject{{"email", email}, {"token", token}}}})
        .toJson();
}

} // namespace

class TestPasswordReset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // Bounds how long each request may wait on the local server.
        HttpClient::setDefaultTimeout(5s);
    }
    void init()
    {
        m_server.clearRequests();
        m_server.clearScripts();
        SharedData::shared().clear();
        // Drops any counting presenter from an earlier test, since that lambda captured a local
        // that no longer exists.
        ResetLink::setUpdatePasswordPresenter(nullptr);
    }

    void resetRequestNamesTheAppScheme_data()
    {
        QTest::addColumn<QString>("buildType");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("release") << "release"
                                 << "pulsetidedemo";
        QTest::newRow("debug") << "debug"
                               << "pulsetidedemo-debug";
    }
    void resetRequestNamesTheAppScheme()
    {
        QFETCH(QString, buildType);
        QFETCH(QString, scheme);
        // The build type chosen here decides which scheme the request must carry, as the data rows
        // give it.
        Env env(m_server, {.buildType = buildType});

        const auto request = AccountService().requestPasswordResetForEmail(Env::DemoEmail);
        QCOMPARE(outcomeOf(request), QStringLiteral("fulfilled"));
        // Exactly one request may reach the reset path, and its body holds only the e-mail and the
        // scheme.
        const auto sent = m_server.requests(QStringLiteral("/auth/password/reset"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().jsonBody(),
                 (QJsonObject{{"email", Env::DemoEmail}, {"app_scheme", scheme}}));
    }

    // Every failure of either call rejects with nothing.
    void resetCallsRejectWithNothing_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requests");

        // Two calls times four failures give eight rows.
        for (const char *call : {"request", "update"}) {
            const QString name = QString::fromLatin1(call);
            QTest::addRow("%s: envelope not valid", call)
                << name << 200 << QByteArray("{\"result\": 0}") << 1;
            QTest::addRow("%s: server error", call) << name << 500 << QByteArray("{}") << 1;
            QTest::addRow("%s: not JSON", call) << name << 200 << QByteArray("<html>") << 1;
            QTest::addRow("%s: argument missing", call) << name << 0 << QByteArray() << 0;
        }
    }
    void resetCallsRejectWithNothing()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, requests);
        Env env(m_server);

        const bool request = call == QLatin1String("request");
        // Status 0 marks the "argument missing" row: the argument is empty and no request may be
        // sent.
        const QString argument = status ? QStringLiteral("T0k") : QString();
        const QString path =
            request ? QStringLiteral("/auth/password/reset") : QStringLiteral("/auth/T0k/password");
        // The script is registered even for status 0; the expected count of 0 shows it is never
        // reached.
        m_server.script("POST", path, {.status = status, .body = body});
        if (request)
            QCOMPARE(outcomeOf(ResetPasswordAPI().v1_requestPasswordReset(argument)),
                     QStringLiteral("rejected:nothing"));
        else
            QCOMPARE(outcomeOf(ResetPasswordAPI().v1_updatePasswordWithToken("pw", argument)),
                     QStringLiteral("rejected:nothing"));
        QCOMPARE(m_server.requests().size(), requests);
    }

    void linkLeadsToThePasswordUpdate()
    {
        Env env(m_server);
        // Signing in first stores the demo account. Clearing the requests afterwards leaves only
        // the update to be counted.
        QVERIFY(test::settle(
            AccountService().authenticateWithCleartextPassword(Env::DemoEmail, Env::DemoPassword)));
        m_server.clearRequests();

        // install puts the reset link handler into AppServices; it is then called the way an
        // opened link would call it.
        ResetLink::install();
        AppServices::resetLinkHandler()(QUrl(QStringLiteral("pulsetidedemo-debug://reset/T")));
        QCOMPARE(storedResetToken(), QStringLiteral("T"));

        m_server.script("POST", QStringLiteral("/auth/T/password"),
                        {.status = 200, .body = updateBody(Env::DemoEmail, "fresh-token")});
        // The update uses the stored token "T" in the path and sends only the new password in the
        // body.
        QCOMPARE(outcomeOf(AccountService().updatePassword(QStringLiteral("n3w pass"))),
                 QStringLiteral("fulfilled"));
        const auto sent = m_server.requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().path, QStringLiteral("/auth/T/password"));
        QCOMPARE(sent.first().jsonBody(), (QJsonObject{{"password", "n3w pass"}}));
        // The token stays for the rest of the run.
        QCOMPARE(storedResetToken(), QStringLiteral("T"));
        // Removes the installed handler and other services, so later tests start without them.
        AppServices::resetAll();
    }

    void passwordResetAgainstTheServer()
    {
        // A server of its own: the reset changes the demo member's password for good.
        BrandServer server;
        QVERIFY(server.start());
        Env env(server);
        ResetLink::handle(QUrl(QStringLiteral("pulsetidedemo-debug://reset/demo-reset-token")));
        QCOMPARE(outcomeOf(AccountService().updatePassword(QStringLiteral("changed-pw"))),
                 QStringLiteral("fulfilled"));
        QCOMPARE(outcomeOf(AccountService().authenticateWithCleartextPassword(
                     Env::DemoEmail, QStringLiteral("changed-pw"))),
                 QStringLiteral("fulfilled"));
        // The reset token is used up on the server.
        QCOMPARE(outcomeOf(AccountService().updatePassword(QStringLiteral("again"))),
                 QStringLiteral("rejected:nothing"));
    }

    // The e-mail comparison is case sensitive: only an exact match replaces "old-token" with
    // "fresh-token". With no account stored, there is no token and no account row.
    void updateStoresTheTokenOnlyForTheStoredEmail_data()
    {
        QTest::addColumn<QString>("storedEmail"); // empty: no account stored
        QTest::addColumn<QString>("answerEmail");
        QTest::addColumn<QString>("tokenAfter");

        QTest::newRow("same e-mail") << "member@pulsetide.test"
                                     << "member@pulsetide.test"
                                     << "fresh-token";
        QTest::newRow("letter case differs") << "member@pulsetide.test"
                                             << "Member@pulsetide.test"
                                             << "old-token";
        QTest::newRow("another member") << "member@pulsetide.test"
                                        << "other@pulsetide.test"
                                        << "old-token";
        QTest::newRow("nobody stored") << ""
                                       << "member@pulsetide.test"
                                       << "";
    }
    void updateStoresTheTokenOnlyForTheStoredEmail()
    {
        QFETCH(QString, storedEmail);
        QFETCH(QString, answerEmail);
        QFETCH(QString, tokenAfter);
        Env env(m_server);
        if (!storedEmail.isEmpty())
            QVERIFY(
                Env::storeAccount(QStringLiteral("5"), storedEmail, QStringLiteral("old-token")));
        // The token is placed directly, so the update goes to /auth/R1/password.
        SharedData::shared().setValue(SharedData::ResetPasswordTokenKey, QStringLiteral("R1"));
        m_server.script("POST", QStringLiteral("/auth/R1/password"),
                        {.status = 200, .body = updateBody(answerEmail, "fresh-token")});

        QCOMPARE(outcomeOf(AccountService().updatePassword(QStringLiteral("pw"))),
                 QStringLiteral("fulfilled"));
        const AccountPtr stored = AccountService().account();
        // With no stored account, the compared token is an empty string.
        QCOMPARE(stored ? AccountService().cleartextTokenForAccount(stored).value_or(QString())
                        : QString(),
                 tokenAfter);
        // The update never adds an account row when none was stored.
        QCOMPARE(Env::accountRows(), storedEmail.isEmpty() ? 0 : 1);
    }

    void acceptedLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("token");
        QTest::newRow("plain") << "pulsetidedemo://reset/T"
                               << "T";
        // The longest row is exactly MaximumTokenLength characters; the rejected rows use one
        // more.
        QTest::newRow("every safe character") << "s://reset/aZ09-._~"
                                              << "aZ09-._~";
        const QString longest(ResetLink::MaximumTokenLength, QLatin1Char('k'));
        QTest::newRow("longest") << "s://reset/" + longest << longest;
    }
    void acceptedLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, token);
        QCOMPARE(ResetLink::tokenFromURL(QUrl(link)), token);
        ResetLink::handle(QUrl(link));
        QCOMPARE(storedResetToken(), token);
    }

    void rejectedLinksChangeNothing_data()
    {
        QTest::addColumn<QString>("link");
        // Fourteen shapes, each of which must leave the stored token, the background mark and the
        // presenter untouched.
        QTest::newRow("no token") << "s://reset/";
        QTest::newRow("no path") << "s://reset";
        QTest::newRow("two segments") << "s://reset/a/b";
        QTest::newRow("empty first segment") << "s://reset//a";
        QTest::newRow("encoded slash") << "s://reset/a%2Fb";
        QTest::newRow("encoded slash, lower case") << "s://reset/a%2fb";
        QTest::newRow("encoded dots") << "s://reset/%2E%2E";
        QTest::newRow("dot dot") << "s://reset/..";
        QTest::newRow("space") << "s://reset/a%20b";
        QTest::newRow("query") << "s://reset/T?next=x";
        QTest::newRow("fragment") << "s://reset/T#x";
        QTest::newRow("other host") << "s://update/T";
        QTest::newRow("user info") << "s://u@reset/T";
        QTest::newRow("too long") << "s://reset/" + QString(ResetLink::MaximumTokenLength + 1,
                                                            QLatin1Char('k'));
    }
    void rejectedLinksChangeNothing()
    {
        QFETCH(QString, link);
        // The earlier token and the mark are set first, so a rejected link is seen to change
        // neither.
        SharedData::shared().setValue(SharedData::ResetPasswordTokenKey, QStringLiteral("earlier"));
        SharedData::shared().setValue(SharedData::ResetPasswordBackgroundLaunchKey, true);
        int shown = 0;
        ResetLink::setUpdatePasswordPresenter([&shown] { ++shown; });

        QVERIFY(!ResetLink::tokenFromURL(QUrl(link)));
        ResetLink::handle(QUrl(link));
        QCOMPARE(storedResetToken(), QStringLiteral("earlier"));
        QVERIFY(SharedData::shared().contains(SharedData::ResetPasswordBackgroundLaunchKey));
        QCOMPARE(shown, 0);
    }

    // The screen shows only while the background-launch mark is set, and that showing removes the
    // mark. So of three links, only the second shows it, yet each one replaces the token.
    void runningApplicationShowsTheScreenOnce()
    {
        int shown = 0;
        ResetLink::setUpdatePasswordPresenter([&shown] { ++shown; });

        // The link that started the application: only the token is kept.
        ResetLink::handle(QUrl(QStringLiteral("s://reset/first")));
        QCOMPARE(shown, 0);
        QCOMPARE(storedResetToken(), QStringLiteral("first"));

        // Back in the foreground: the next link shows the screen and uses the mark up.
        SharedData::shared().setValue(SharedData::ResetPasswordBackgroundLaunchKey, true);
        ResetLink::handle(QUrl(QStringLiteral("s://reset/second")));
        QCOMPARE(shown, 1);
        QCOMPARE(storedResetToken(), QStringLiteral("second"));
        QVERIFY(!SharedData::shared().contains(SharedData::ResetPasswordBackgroundLaunchKey));

        ResetLink::handle(QUrl(QStringLiteral("s://reset/third")));
        QCOMPARE(shown, 1);
        QCOMPARE(storedResetToken(), QStringLiteral("third"));
    }

private:
    // Started once in initTestCase and shared by every test except passwordResetAgainstTheServer.
    BrandServer m_server;
};

QTEST_MAIN(TestPasswordReset)
#include "tst_passwordreset.moc"
