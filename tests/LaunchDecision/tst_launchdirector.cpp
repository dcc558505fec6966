/*
 * Drives LaunchDirector against the fake brand server and checks the launch decision it reaches.
 * The decision covers whether a login is needed, which storyboard to open, whether programs must
 * be fetched first, and whether a password reset is pending. Each decision row first stores an
 * account state, a set of programs and an optional reset token in SharedData, then calls launch.
 * init and cleanup rebuild the API environment and clear SharedData around every test so rows
 * don't leak into each other. storyboardOfFirstProgram checks the static storyboard choice from a
 * program list on its own.
 */
#include "Api/ApiTestEnvironment.h"
#include "App/LaunchDecision/LaunchDirector.h"
#include "App/SharedData.h"
#include "Services/Account/AccountService.h"

#include <QTest>

using namespace pt;
using namespace pt::brandserver;

namespace {

// The fake server's programs endpoint; every decision is expected to request it exactly once.
const QString kProgramsPath = QStringLiteral("/customers/programs");

// None stores no account, SignedIn stores one with the demo token, and SignedOut stores one
// without a token.
enum class MemberState { None, SignedIn, SignedOut };

// Saves one program with the given ordinal and master template; every other field is a fixed value
// shared by all programs stored this way.
void storeProgram(const QString &identifier, uint ordinal, const QString &masterTemplate)
{
    auto program = RecordStore::make<Program>();
    program->setIdentifier(identifier);
    program->setOrdinal(ordinal);
    program->setName(QStringLiteral("Program ") + identifier);
    program->setMasterTemplate(masterTemplate);
    program->setTemplateKey(QStringLiteral("TEMPLATE_A"));
    program->setCustomerTemplateIdentifier(QStringLiteral("1"));
    QCOMPARE(program->save(), SaveResult::Succeeded);
}

} // namespace

Q_DECLARE_METATYPE(MemberState)

class TestLaunchDirector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The server is started once and kept for the whole run; only its scripts and recorded
    // requests are cleared per test.
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.clearScripts();
        m_server.clearRequests();
        SharedData::shared().clear();
        // The fresh environment is built only after SharedData is cleared. It is held in an
        // optional so cleanup can destroy it before the next init builds another.
        m_env.emplace(m_server);
    }
    void cleanup()
    {
        test::spin(50); // lets the decision's own program sync finish against the open database
        m_env.reset();
        SharedData::shared().clear();
    }

    void decision_data()
    {
        QTest::addColumn<MemberState>("member");
        // Master templates of the stored programs by ordinal; stored last first, so that only
        // the order by ordinal puts the first entry first.
        QTest::addColumn<QStringList>("templates");
        QTest::addColumn<QString>("resetToken");
        QTest::addColumn<bool>("requiresLogin");
        QTest::addColumn<QString>("storyboard"); // empty: none
        QTest::addColumn<bool>("requiresPrograms");

        const QStringList essentials{"ESSENTIALS", "UNIVERSAL"};
        QTest::newRow("signed in, Essentials first")
            << MemberState::SignedIn << essentials << "" << false << "Essentials" << false;
        QTest::newRow("signed in, Universal first")
            << MemberState::SignedIn << QStringList{"UNIVERSAL", "ESSENTIALS"} << "" << false
            << "Universal" << false;
        QTest::newRow("signed in, unknown template first")
            << MemberState::SignedIn << QStringList{"CLASSIC", "ESSENTIALS"} << "" << false << ""
            << false;
        QTest::newRow("signed in, no programs")
            << MemberState::SignedIn << QStringList{} << "" << false << "" << true;
        QTest::newRow("no account") << MemberState::None << essentials << "" << true << "" << false;
        QTest::newRow("signed out")
            << MemberState::SignedOut << essentials << "" << true << "" << false;
        QTest::newRow("no account, no programs")
            << MemberState::None << QStringList{} << "" << true << "" << true;
        QTest::newRow("reset link, signed out")
            << MemberState::None << essentials << "T-1" << true << "" << false;
        QTest::newRow("reset link, signed in")
            << MemberState::SignedIn << essentials << "T-2" << false << "Essentials" << false;
    }
    void decision()
    {
        QFETCH(MemberState, member);
        QFETCH(QStringList, templates);
        QFETCH(QString, resetToken);
        QFETCH(bool, requiresLogin);
        QFETCH(QString, storyboard);
        QFETCH(bool, requiresPrograms);

        if (member != MemberState::None) {
            QVERIFY(test::ApiTestEnvironment::storeAccount(
                QStringLiteral("1001"), test::ApiTestEnvironment::DemoEmail,
                member == MemberState::SignedIn
                    ? std::optional<QString>(test::ApiTestEnvironment::DemoToken)
                    : std::nullopt));
        }
        // For {UNIVERSAL, ESSENTIALS} this saves 101 with ordinal 1 before 100 with ordinal 0. The
        // expected Universal storyboard then shows the director orders by ordinal, not by
        // insertion.
        for (qsizetype i = templates.size() - 1; i >= 0; --i)
            storeProgram(QString::number(100 + i), uint(i), templates.at(i));
        if (!resetToken.isEmpty())
            SharedData::shared().setValue(SharedData::ResetPasswordTokenKey, resetToken);

        const pt::Promise<Launch> promise = LaunchDirector().launch();
        // The promise is already fulfilled when launch returns. The value is still taken through
        // then and waited for, in case the callback is delivered later.
        QVERIFY(promise.isFulfilled());
        std::optional<Launch> launch;
        promise.then([&](const Launch &l) { launch = l; });
        QTRY_VERIFY_WITH_TIMEOUT(launch.has_value(), 2000);

        QCOMPARE(launch->requiresLogin, requiresLogin);
        // A subscription check is pending exactly when no login is required, in every row.
        QCOMPARE(launch->subscriptionCheckPending, !requiresLogin);
        QCOMPARE(launch->storyboardName.value_or(QString()), storyboard);
        QCOMPARE(launch->requiresPrograms, requiresPrograms);
        // A programs promise is handed out only when the decision needs programs, which in the
        // table are the rows with no stored programs.
        QCOMPARE(launch->programsPromise.has_value(), requiresPrograms);
        QCOMPARE(launch->updatePassword, !resetToken.isEmpty());
        QCOMPARE(launch->updatePasswordToken.value_or(QString()), resetToken);

        // The programs are refreshed on every decision, stored or not.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kProgramsPath).size(), 1, 5000);
        // Settles the programs fetch so it finishes inside this test; against the fake server it
        // must succeed.
        if (launch->programsPromise) {
            QVERIFY(test::settle(*launch->programsPromise));
            QVERIFY(launch->programsPromise->isFulfilled());
        }
    }

    void storyboardOfFirstProgram()
    {
        // An empty list gives no storyboard. Otherwise the first program's master template
        // decides, so UNIVERSAL wins over the later ESSENTIALS and gives Universal.
        QVERIFY(!LaunchDirector::determineStoryboardNameForPrograms({}));
        auto first = RecordStore::make<Program>();
        first->setMasterTemplate(QStringLiteral("UNIVERSAL"));
        auto second = RecordStore::make<Program>();
        second->setMasterTemplate(QStringLiteral("ESSENTIALS"));
        QCOMPARE(LaunchDirector::determineStoryboardNameForPrograms({first, second}),
                 std::optional<QString>(QStringLiteral("Universal")));
    }

private:
    BrandServer m_server;
    std::optional<test::ApiTestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestLaunchDirector)
#include "tst_launchdirector.moc"
