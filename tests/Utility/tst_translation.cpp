/*
 * Tests PTTranslationService's string lookup, first against throwaway tables written into a
 * temporary bundle and then against the demo brand's shared service. TableBundle writes the
 * application and common JSON tables into a QTemporaryDir and points a pt::Bundle at it; a service
 * built on that bundle with the name Demo reads Demo.strings.json before Common.strings.json. The
 * data rows walk each lookup rule: which table wins, which entries count as text, and what a
 * missing, broken or non-object table does. The shared-service slots check the application name,
 * the singleton identity and that every key the screens use has real wording.
 */
#include "Platform/Core/Bundle.h"
#include "Support/TestSupport.h"
#include "Utility/PTTranslationService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A bundle folder holding the two string tables (a table is left out when its text is empty).
class TableBundle
{
public:
    // Files are written before setRoot, so the bundle already sees them when a service is built on
    // it.
    TableBundle(const QByteArray &applicationTable, const QByteArray &commonTable)
    {
        write(QStringLiteral("Demo.strings.json"), applicationTable);
        write(QStringLiteral("Common.strings.json"), commonTable);
        bundle.setRoot(m_dir.path());
    }

    // Points into m_dir, which deletes its folder on destruction, so a service built on this
    // bundle must not outlive the TableBundle.
    pt::Bundle bundle;

private:
    void write(const QString &name, const QByteArray &text)
    {
        // Skipping the write models a table the bundle does not ship.
        if (text.isEmpty())
            return;
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir m_dir;
};

// Each entry exercises one lookup rule; kCommonTable holds a distinct fallback for each, so the
// test can tell which table answered.
const QByteArray kApplicationTable = "{\"both\": \"from the application\","
                                     " \"app.only\": \"application text\","
                                     " \"same.as.key\": \"same.as.key\","
                                     " \"empty.text\": \"\","
                                     " \"not.a.text\": 42}";
// not.a.text is a string here, so the non-text application entry 42 falls back to this wording.
const QByteArray kCommonTable = "{\"both\": \"from common\","
                                " \"common.only\": \"common text\","
                                " \"same.as.key\": \"common wording\","
                                " \"not.a.text\": \"common fallback\"}";

// Every key the screens look up; the demo brand must word each one.
const char *const kScreenKeys[] = {
    "Loading",
    "hud.in_progress_message",
    "welcome.program_retrieve.unsuccessful.alert.title",
    "welcome.program_retrieve.unsuccessful.alert.message",
    "welcome.program_retrieve.unsuccessful.alert.close_button",
    "login.login_screen.missing_all.alert.title",
    "login.login_screen.missing_all.alert.message",
    "login.login_screen.missing_all.alert.close_button",
    "login.login_screen.missing_email.alert.title",
    "login.login_screen.missing_email.alert.message",
    "login.login_screen.missing_email.alert.close_button",
    "login.login_screen.missing_password.alert.title",
    "login.login_screen.missing_password.alert.message",
    "login.login_screen.missing_password.alert.close_button",
    "login.login_screen.unsuccessful.alert.title",
    "login.login_screen.unsuccessful.alert.message",
    "login.login_screen.unsuccessful.alert.close_button",
    "login.login_screen.error.alert.title",
    "login.login_screen.error.alert.message",
    "login.login_screen.error.alert.close_button",
    "login.login_screen.error.alert.try_again_button",
    "login.program_retrieve.unsuccessful.alert.title",
    "login.program_retrieve.unsuccessful.alert.message",
    "login.program_retrieve.unsuccessful.alert.close_button",
    "password_reset.login_screen.missing_email.alert.title",
    "password_reset.login_screen.missing_password.alert.message",
    "password_reset.login_screen.missing_password.alert.close_button",
    "password_reset.request.failure.alert.title",
    "password_reset.request.failure.alert.message",
    "password_reset.request.failure.alert.close_button",
    "password_reset.request.failure.alert.try_again_button",
    "password_reset.update_screen.missing_password.alert.title",
    "password_reset.update_screen.missing_password.alert.message",
    "password_reset.update_screen.missing_password.alert.close_button",
    "password_reset.update_screen.success.alert.title",
    "password_reset.update_screen.success.alert.message",
    "password_reset.update_screen.success.alert.close_button",
    "password_reset.update_screen.unsuccessful.alert.title",
    "password_reset.update_screen.unsuccessful.alert.message",
    "password_reset.update_screen.unsuccessful.alert.cancel_button",
    "essentials.detail.content_not_available_title",
    "essentials.detail.content_not_available_message",
    "essentials.detail.content_not_available_button",
    "essentials.detail.share.without_url",
    "essentials.detail.sync.cellular.alert.title",
    "essentials.detail.sync.cellular.alert.message",
    "essentials.detail.sync.cellular.alert.close_button",
    "essentials.detail.sync.cellular.alert.enable_cellular_button",
    "settings.action.signout.title",
    "settings.action.signout",
    "settings.action.cancel",
    "subscription.state.ACTIVE",
    "subscription.state.TRIAL",
    "subscription.state.PAYMENT_FAILED",
    "subscription.state.PENDING_CANCEL",
    "subscription.state.PENDING_PAUSE",
    "subscription.state.ARCHIVED",
    "subscription.state.CANCELLED",
    "subscription.state.EXPIRED",
    "subscription.state.INVITED",
    "subscription.state.NEW",
    "subscription.state.PAUSED",
    "subscription.state.UNKNOWN",
};

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looksUpTheApplicationTableThenCommon_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("application table wins") << "both"
                                                << "from the application";
        QTest::newRow("only in the application table") << "app.only"
                                                       << "application text";
        QTest::newRow("only in common") << "common.only"
                                        << "common text";
        // An application entry equal to its key counts as untranslated, so same.as.key comes from
        // common.
        QTest::newRow("text equal to its key falls back") << "same.as.key"
                                                          << "common wording";
        // An empty string is a real entry: it is returned and does not fall back.
        QTest::newRow("empty text is a text") << "empty.text"
                                              << "";
        QTest::newRow("non-text entry is no entry") << "not.a.text"
                                                    << "common fallback";
        // With no entry in either table the key itself is returned.
        QTest::newRow("missing in both shows the key") << "no.such.key"
                                                       << "no.such.key";
    }

    void looksUpTheApplicationTableThenCommon()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TableBundle tables(kApplicationTable, kCommonTable);
        // The name Demo selects Demo.strings.json, the application table written by TableBundle.
        const PTTranslationService service(tables.bundle, QStringLiteral("Demo"));
        QCOMPARE(service.localizedStringForKeyValueTable(key), expected);
        // The default value and table name never change the lookup.
        QCOMPARE(service.localizedStringForKeyValueTable(key, QStringLiteral("default"),
                                                         QStringLiteral("Other")),
                 expected);
    }

    void missingOrBrokenTablesFallThrough_data()
    {
        QTest::addColumn<QByteArray>("applicationTable");
        QTest::addColumn<QByteArray>("commonTable");
        QTest::addColumn<QString>("expectedForBoth");
        // An absent, unparsable or non-object application table is skipped, so both falls back to
        // common; with no tables at all the key is returned.
        QTest::newRow("no application table") << QByteArray() << kCommonTable << "from common";
        QTest::newRow("broken application table")
            << QByteArray("{\"both\": ") << kCommonTable << "from common";
        QTest::newRow("application table is a list")
            << QByteArray("[\"both\"]") << kCommonTable << "from common";
        QTest::newRow("no tables at all") << QByteArray() << QByteArray() << "both";
    }

    void missingOrBrokenTablesFallThrough()
    {
        QFETCH(QByteArray, applicationTable);
        QFETCH(QByteArray, commonTable);
        QFETCH(QString, expectedForBoth);
        TableBundle tables(applicationTable, commonTable);
        const PTTranslationService service(tables.bundle, QStringLiteral("Demo"));
        // Only the key both is looked up, as it sits in both tables and shows which one answered.
        QCOMPARE(service.localizedStringForKeyValueTable(QStringLiteral("both")), expectedForBoth);
    }

    void sharedServiceUsesTheDisplayNameTable()
    {
        pt::test::TempHome home;
        PTTranslationService &service = PTTranslationService::shared();
        QCOMPARE(service.applicationName(), QStringLiteral("Pulsetide"));
        // shared returns the same instance on every call.
        QCOMPARE(&PTTranslationService::shared(), &service);
        // The demo brand words this key itself and keeps the rest common.
        const QString appWording =
            PTTranslationService::translate("welcome.program_retrieve.unsuccessful.alert.title");
        // The application wording for this key carries the brand name, while
        // settings.action.cancel keeps the common Cancel.
        QVERIFY(appWording.contains(QStringLiteral("Pulsetide")));
        QCOMPARE(PTTranslationService::translate("settings.action.cancel"),
                 QStringLiteral("Cancel"));
    }

    void demoBrandWordsEveryScreenKey()
    {
        pt::test::TempHome home;
        QStringList missing;
        // All missing keys are collected before failing, so one run lists every gap.
        for (const char *key : kScreenKeys) {
            const QString text = PTTranslationService::translate(QString::fromLatin1(key));
            // Empty text and text equal to the key both count as unworded, the same results the
            // lookup gives for a missing entry.
            if (text.isEmpty() || text == QLatin1String(key))
                missing << QString::fromLatin1(key);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void shareTextFillsTitleAndApplicationName()
    {
        pt::test::TempHome home;
        const QString text = PTTranslationService::translate("essentials.detail.share.without_url")
                                 .arg(QStringLiteral("Core Burn"), QStringLiteral("Pulsetide"));
        // No % left means every numbered placeholder in the wording was filled by the two arg
        // values.
        QVERIFY2(text.contains(QStringLiteral("Core Burn")) &&
                     text.contains(QStringLiteral("Pulsetide")) && !text.contains('%'),
                 qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
