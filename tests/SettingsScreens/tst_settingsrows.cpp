/*
 * Checks that the settings item builders turn stored features, account fields, membership states,
 * defaults and bundle pages into the expected rows and cell models. A BrandServer is started once
 * in initTestCase, and each test then builds a SettingsTestEnvironment against it, stores the
 * state it needs, and calls a builder's items(). The row lists are compared through
 * SettingsTestEnvironment::rowNames, where dividers appear as "thin" or "tall" and other rows by
 * identifier. Data-driven tests pair each _data function with the columns fetched by QFETCH.
 */
#include "Platform/Core/VersionHistory.h"
#include "SettingsTestEnvironment.h"
#include "View/Settings/SettingsAboutItemBuilder.h"
#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsPrimaryItemBuilder.h"
#include "View/Settings/SettingsVersionHistoryItemBuilder.h"

#include <QJsonArray>
#include <QSet>
#include <QUuid>

using namespace pt;
using namespace pt::brandserver;
using pt::test::SettingsTestEnvironment;

class TestSettingsRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The server is shared by every test in this class, so a failed start stops the whole run
    // here.
    void initTestCase() { QVERIFY(m_server.start()); }

    void settingsRowsFollowTheFeatures_data()
    {
        // The feature flags the environment is created with.
        QTest::addColumn<QJsonObject>("features");
        // The expected row names, in order, for those flags.
        QTest::addColumn<QStringList>("rows");
        // Every case starts with a divider, the header and a divider, so the header is always at
        // index 1.
        const QStringList head{"thin", "SettingsHeaderCell", "thin"};
        // Every case ends with the same six rows; with no optional rows the list is 9 long.
        const QStringList tail{"cellular", "tall", "about", "tall", "signout", "thin"};
        // An explicit false flag, with send_feedback absent, adds neither optional row.
        QTest::newRow("neither") << QJsonObject{{"tell_friends", false}} << head + tail;
        QTest::newRow("send_feedback only") << QJsonObject{{"send_feedback", true}}
                                            << head + QStringList{"feedback", "tall"} + tail;
        QTest::newRow("tell_friends only")
            << QJsonObject{{"tell_friends", true}} << head + QStringList{"share", "tall"} + tail;
        // With both flags on, share comes first and a thin divider separates it from feedback; the
        // tall divider then closes the group.
        QTest::newRow("both") << QJsonObject{{"tell_friends", true}, {"send_feedback", true}}
                              << head + QStringList{"share", "thin", "feedback", "tall"} + tail;
    }
    void settingsRowsFollowTheFeatures()
    {
        QFETCH(QJsonObject, features);
        QFETCH(QStringList, rows);
        SettingsTestEnvironment env(m_server, features);
        const QList<RowItem> items = SettingsPrimaryItemBuilder().items();
        // This also proves that rowNames returns one name per item, so an index in rows is the
        // same index in items.
        QCOMPARE(SettingsTestEnvironment::rowNames(items), rows);

        // A set is used so that two dividers sharing an identifier would collapse and make the
        // count below come up short.
        QSet<QString> dividerIds;
        for (const RowItem &item : items) {
            if (item.cellIdentifier != "SettingsDividerCell")
                continue;
            // Each divider must have an identifier that parses as a non-null UUID.
            QVERIFY(!QUuid(item.identifier).isNull());
            dividerIds.insert(item.identifier);
        }
        // For the "neither" case: head has 2 thin, tail has 2 tall and 1 thin, so 5 distinct
        // divider identifiers are required.
        QCOMPARE(dividerIds.size(), rows.count("thin") + rows.count("tall"));
        // This index is valid in items because the lists were shown to match element by element.
        const RowItem signOut = items.at(rows.indexOf("signout"));
        QCOMPARE(signOut.cellIdentifier, QStringLiteral("SettingsStandardCell"));
        const auto model = signOut.data.value<SettingsStandardCellModel>();
        QCOMPARE(model.text, QStringLiteral("Sign Out"));
        // Sign Out is drawn in pure red.
        QCOMPARE(model.textColor, QColor(0xff, 0, 0));
        // The share row exists only when tell_friends is on; its button title is checked only
        // then.
        if (rows.contains("share"))
            QCOMPARE(items.at(rows.indexOf("share")).data.value<SettingsButtonCellModel>().title,
                     QStringLiteral("Tell friends about Pulsetide"));
    }

    void headerTexts_data()
    {
        // The account fields that are stored, followed by the name and location the header is
        // expected to show.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("location");
        QTest::newRow("all") << "Ada"
                             << "Byron"
                             << "London"
                             << "UK"
                             << "Ada Byron"
                             << "London, UK";
        // With only a first name and a city, no separator is left over in either text.
        QTest::newRow("first and city") << "Ada"
                                        << ""
                                        << "London"
                                        << ""
                                        << "Ada"
                                        << "London";
        // The expected name is empty even though a last name is set, while the location falls back
        // to the country alone.
        QTest::newRow("last and country") << ""
                                          << "Byron"
                                          << ""
                                          << "UK"
                                          << ""
                                          << "UK";
        // With every field empty, both texts are empty rather than holding a lone separator.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    }
    void headerTexts()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, city);
        QFETCH(QString, country);
        QFETCH(QString, name);
        QFETCH(QString, location);
        SettingsTestEnvironment env(m_server);
        // The stored member is changed below and saved again, so the builder reads the updated
        // fields from the store.
        const AccountPtr account = test::ScreenTestEnvironment::storeSignedInMember();
        account->setFirstName(first);
        account->setLastName(last);
        account->setCity(city);
        account->setCountry(country);
        account->setPhotoURL(QUrl("https://images.test/ada.png"));
        // The save must succeed; otherwise the builder would read the member as first stored.
        QCOMPARE(RecordStore::save(account), SaveResult::Succeeded);

        // Index 1 is the header, after the leading divider.
        const RowItem header = SettingsPrimaryItemBuilder().items().at(1);
        const auto model = header.data.value<SettingsHeaderCellModel>();
        QCOMPARE(model.name, name);
        QCOMPARE(model.location, location);
        // The email comes from the stored demo member and is not one of the fields set above.
        QCOMPARE(model.email, test::ApiTestEnvironment::DemoEmail);
        QCOMPARE(model.artwork, QUrl("https://images.test/ada.png"));
    }

    void membershipLineIsTheTranslatedState()
    {
        // No membership is stored until the second call below.
        SettingsTestEnvironment env(m_server);
        test::ScreenTestEnvironment::storeSignedInMember();
        // Each call builds the items again, so the second call sees the membership stored in
        // between.
        auto status = [] {
            return SettingsPrimaryItemBuilder()
                .items()
                .at(1)
                .data.value<SettingsHeaderCellModel>()
                .subscriptionStatus;
        };
        QCOMPARE(status(), QString()); // no membership stored: no state to name
        // Storing a membership can fail, and the check that follows would then mean nothing.
        QVERIFY(SettingsTestEnvironment::storeMembership("ACTIVE"));
        QCOMPARE(status(), QStringLiteral("Active membership"));
    }

    // Every state the demo server sends, and every state the membership rules know, has a
    // text in the bundle's tables: the header never shows a bare key.
    void membershipLineNamesEveryState_data()
    {
        QTest::addColumn<QString>("status");
        // A fixed list of states is merged with those the fixtures hold. The set keeps a state
        // named in both places to one row.
        QSet<QString> states{"ACTIVE",         "ARCHIVED",       "CANCELLED",     "EXPIRED",
                             "INVITED",        "NEW",            "PAUSED",        "PAYMENT_FAILED",
                             "PENDING_CANCEL", "PENDING_PAUSE",  "TRIAL",         "UNKNOWN"};
        // Reads fixtures["members"]["members"], the array of members the demo server serves.
        const QJsonArray members =
            m_server.fixtures().value(QStringLiteral("members")).toObject().value("members").toArray();
        // An empty array would mean the fixture path is wrong and only the fixed list would be
        // tested.
        QVERIFY(!members.isEmpty());
        for (const QJsonValue &member : members)
            states.insert(member["subscription"]["status"].toString());
        // QSet order is unspecified, so the states are sorted to give stable row names.
        QStringList sorted = states.values();
        sorted.sort();
        for (const QString &state : sorted)
            QTest::newRow(qPrintable(state)) << state;
    }
    void membershipLineNamesEveryState()
    {
        QFETCH(QString, status);
        SettingsTestEnvironment env(m_server);
        test::ScreenTestEnvironment::storeSignedInMember();
        // The membership is stored with the state under test before the header is built.
        QVERIFY(SettingsTestEnvironment::storeMembership(status));
        const QString shown = SettingsPrimaryItemBuilder()
                                  .items()
                                  .at(1)
                                  .data.value<SettingsHeaderCellModel>()
                                  .subscriptionStatus;
        QVERIFY(!shown.isEmpty());
        // A state with no text would show its lookup key, which starts with this prefix; the
        // failure message prints what was shown.
        QVERIFY2(!shown.startsWith(QLatin1String("subscription.state.")), qPrintable(shown));
    }

    void cellularSwitchShowsTheStoredOption()
    {
        SettingsTestEnvironment env(m_server);
        // The items are rebuilt on each call, so the switch reflects the default as it is stored
        // at that moment.
        auto enabled = [] {
            const QList<RowItem> items = SettingsPrimaryItemBuilder().items();
            // The switch row is found by name, not by a fixed index, because its position depends
            // on the optional rows.
            const RowItem row =
                items.at(SettingsTestEnvironment::rowNames(items).indexOf("cellular"));
            return row.data.value<SettingsSwitchCellModel>().enabled;
        };
        // With nothing stored, the switch is off.
        QVERIFY(!enabled());
        // The builder reads the stored default under this key.
        UserDefaults::standard().setValue("v1_allowCellularDownloads", true);
        QVERIFY(enabled());
    }

    void aboutRows()
    {
        SettingsTestEnvironment env(m_server);
        const QList<RowItem> items = SettingsAboutItemBuilder().items();
        // The about list alternates dividers and rows: version at 1, privacy at 3, terms at 5 and
        // the about text at 7.
        QCOMPARE(
            SettingsTestEnvironment::rowNames(items),
            QStringList({"tall", "version", "tall", "privacy", "thin", "terms", "thin", "about"}));
        // The version text shows the version and build the environment provides.
        QCOMPARE(items.at(1).data.value<SettingsStandardCellModel>().text,
                 QStringLiteral("Version: 2.3.45"));
        QCOMPARE(items.at(3).data.value<SettingsStandardCellModel>().text,
                 QStringLiteral("Privacy"));
        const auto about = items.at(7).data.value<SettingsAboutCellModel>();
        QCOMPARE(about.builtBy,
                 QStringLiteral("Proudly build for Pulsetide Demo Studios by Pulsetide."));
        QCOMPARE(about.contentCopyright,
                 QStringLiteral("Content Copyright \u00a9 2014 Pulsetide Demo Studios Ltd."));
        QCOMPARE(about.rights, QStringLiteral("All rights reserved."));
        // Only checked for being non-empty, because its text is not fixed here.
        QVERIFY(!about.applicationCopyright.isEmpty());
        // Pages are read as UTF-8; a page the bundle lacks says so, and the log names it.
        QCOMPARE(SettingsAboutItemBuilder::pageContent("privacy"),
                 QStringLiteral("<h1>Privacy</h1><p>Caf\u00e9 policy \u2014 we keep little.</p>"));
        // The warning must be logged with exactly this text.
        QTest::ignoreMessage(QtWarningMsg,
                             "Bundle file \"missing.html\" cannot be read: it is missing");
        // A page the bundle lacks yields a fixed placeholder paragraph instead of an empty string.
        QCOMPARE(SettingsAboutItemBuilder::pageContent("missing"),
                 QStringLiteral("<p>This page is not available.</p>"));
    }

    void versionHistoryRows_data()
    {
        // The stored version and build lists, and the row names the history builder is expected to
        // produce from them.
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QStringList>("builds");
        QTest::addColumn<QStringList>("rows");
        // Equal-length lists pair by position: "1.0" with "12" gives "1.0.12".
        QTest::newRow("paired") << QStringList{"1.0", "2.3"} << QStringList{"12", "45"}
                                << QStringList{"1.0.12", "thin", "2.3.45", "thin"};
        // When the counts differ, no pairing is made and each version is shown alone.
        QTest::newRow("more versions than builds") << QStringList{"1.0", "2.3"} << QStringList{"45"}
                                                   << QStringList{"1.0", "thin", "2.3", "thin"};
        // Empty lists give no rows at all, not even a divider.
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
    }
    void versionHistoryRows()
    {
        QFETCH(QStringList, versions);
        QFETCH(QStringList, builds);
        QFETCH(QStringList, rows);
        SettingsTestEnvironment env(m_server);
        // The builder reads both lists back from the stored defaults under these keys.
        UserDefaults::standard().setValue(VersionHistory::versionsKey, versions);
        UserDefaults::standard().setValue(VersionHistory::buildsKey, builds);
        const QList<RowItem> items = SettingsVersionHistoryItemBuilder().items();
        QCOMPARE(SettingsTestEnvironment::rowNames(items), rows);
        // A step of 2 visits only the version rows, skipping the divider after each one.
        for (int i = 0; i < items.size(); i += 2) {
            const auto model = items.at(i).data.value<SettingsStandardCellModel>();
            // Each version row's identifier is the same text it displays.
            QCOMPARE(model.text, items.at(i).identifier);
            // History rows are plain text: not selectable and with no right icon.
            QVERIFY(!model.shouldAllowSelection);
            QVERIFY(model.rightIcon.isEmpty());
        }
    }

private:
    // Started once in initTestCase and used by every test's environment.
    BrandServer m_server;
};

QTEST_MAIN(TestSettingsRows)
#include "tst_settingsrows.moc"
