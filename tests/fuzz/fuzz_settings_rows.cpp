// The settings screen's rows over any member and configuration: the sharing and feedback
// features with any JSON value, the cellular option either way, any profile and membership
// state, any recorded versions. Whatever they are:
//  - the settings list is the header, then share and feedback exactly where the features read
//    as on (with the dividers between and after them), the cellular switch showing the stored
//    option, about and sign-out, with dividers between, and no two rows share an identifier;
//  - every row's model is the one its cell draws;
//  - the header names the member only with a first name, and places them only with a city or a
//    country, without a dangling separator;
//  - the version-history list has a row per recorded version followed by a thin divider.

#include "FuzzSupport.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/VersionHistory.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Account/Account.h"
#include "Services/Account/Subscription/Subscription.h"
#include "Services/Config/ConfigService.h"
#include "Services/Download/UserConfigService.h"
#include "View/Settings/SettingsAboutCell.h"
#include "View/Settings/SettingsButtonCell.h"
#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsDividerCell.h"
#include "View/Settings/SettingsHeaderCell.h"
#include "View/Settings/SettingsPrimaryItemBuilder.h"
#include "View/Settings/SettingsStandardCell.h"
#include "View/Settings/SettingsSwitchCell.h"
#include "View/Settings/SettingsVersionHistoryItemBuilder.h"

#include <QJsonArray>
#include <QSet>

namespace {

// Feature keys fuzzed into the configuration; the same keys are read back through
// boolFeatureForKey to decide which rows are expected.
const QString kTellFriends = QStringLiteral("tell_friends");
const QString kSendFeedback = QStringLiteral("send_feedback");

// A feature's value as a brand's configuration may hold it; nothing: the feature is absent.
std::optional<QJsonValue> anyFeatureValue(FuzzedDataProvider &input)
{
    // Nine cases, 0 to 8: absence, booleans, a string, numbers, null, an object, and for 8 a
    // random string of up to 8 bytes, so the check covers values other than plain booleans.
    switch (input.ConsumeIntegralInRange(0, 8)) {
    case 0:
        return std::nullopt;
    case 1:
        return QJsonValue(true);
    case 2:
        return QJsonValue(false);
    case 3:
        return QJsonValue(QStringLiteral("true"));
    case 4:
        return QJsonValue(1);
    case 5:
        return QJsonValue(0);
    case 6:
        return QJsonValue(QJsonValue::Null);
    case 7:
        return QJsonValue(QJsonObject{{QStringLiteral("any"), true}});
    default:
        return QJsonValue(QString::fromStdString(input.ConsumeRandomLengthString(8)));
    }
}

void loadConfiguration(FuzzedDataProvider &input)
{
    QJsonObject features;
    for (const QString &key : {kTellFriends, kSendFeedback}) {
        // An empty optional leaves the key out of the features object altogether, which is not the
        // same as storing null.
        if (const auto value = anyFeatureValue(input))
            features.insert(key, *value);
    }
    // Only features varies; the other top-level keys stay fixed, so one run's configuration
    // differs from another's only in the two fuzzed features.
    const QJsonObject config{{QStringLiteral("development"), false},
                             {QStringLiteral("endpoint"), QStringLiteral("local")},
                             {QStringLiteral("keys"), QJsonObject()},
                             {QStringLiteral("features"), features},
                             {QStringLiteral("settings"), QJsonObject()}};
    // The file is written before the bundle root is set and the service is reset and reloaded, so
    // loadConfig reads this run's file instead of keeping the previous run's configuration.
    fuzz::writeFile(fuzz::scratchPath(QStringLiteral("bundle/config.json")),
                    QJsonDocument(config).toJson());
    pt::Bundle::main().setRoot(fuzz::scratchPath(QStringLiteral("bundle")));
    ConfigService::shared().reset();
    ConfigService::shared().loadConfig();
}

// Zero to four random strings of up to 8 bytes each; empty and repeated entries can occur and are
// removed by the caller.
QStringList anyList(FuzzedDataProvider &input)
{
    QStringList list;
    const int count = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i)
        list << QString::fromStdString(input.ConsumeRandomLengthString(8));
    return list;
}

// The model type each cell draws.
template <typename Model> bool holds(const pt::RowItem &row)
{
    // Exact type match: a model of any other type, or an empty QVariant, fails.
    return row.data.metaType() == QMetaType::fromType<Model>();
}

// An identifier that none of these six cells owns returns false, so every row must use one of
// these cells with the model type that cell draws.
bool modelFitsCell(const pt::RowItem &row)
{
    const QString &cell = row.cellIdentifier;
    if (cell == SettingsDividerCell::cellIdentifier())
        return holds<SettingsDividerCellModel>(row);
    if (cell == SettingsHeaderCell::cellIdentifier())
        return holds<SettingsHeaderCellModel>(row);
    if (cell == SettingsButtonCell::cellIdentifier())
        return holds<SettingsButtonCellModel>(row);
    if (cell == SettingsSwitchCell::cellIdentifier())
        return holds<SettingsSwitchCellModel>(row);
    if (cell == SettingsStandardCell::cellIdentifier())
        return holds<SettingsStandardCellModel>(row);
    if (cell == SettingsAboutCell::cellIdentifier())
        return holds<SettingsAboutCellModel>(row);
    return false;
}

// Dividers as "thin" or "tall", other rows by identifier.
QStringList names(const QList<pt::RowItem> &rows)
{
    QStringList result;
    for (const pt::RowItem &row : rows) {
        // Every row is checked here, so each list passed through names also has its models
        // verified.
        PT_FUZZ_CHECK(modelFitsCell(row));
        // Non-divider rows contribute their row identifier, so the header row must carry the
        // header cell's identifier to match the expected list.
        if (row.cellIdentifier == SettingsDividerCell::cellIdentifier())
            result << (row.data.value<SettingsDividerCellModel>().thin ? QStringLiteral("thin")
                                                                       : QStringLiteral("tall"));
        else
            result << row.identifier;
    }
    return result;
}

void checkPrimaryRows(bool cellular)
{
    const auto config = ConfigService::shared().config();
    PT_FUZZ_CHECK(config.has_value());
    const bool share = config->boolFeatureForKey(kTellFriends);
    const bool feedback = config->boolFeatureForKey(kSendFeedback);
    // Traced for share on and feedback off: thin, header, thin, share, tall, cellular, tall,
    // about, tall, signout, thin. With both off: thin, header, thin, cellular, tall, about, tall,
    // signout, thin.
    QStringList expected{QStringLiteral("thin"), SettingsHeaderCell::cellIdentifier(),
                         QStringLiteral("thin")};
    if (share)
        expected << QStringLiteral("share");
    // The thin divider between share and feedback appears only when both are shown.
    if (share && feedback)
        expected << QStringLiteral("thin");
    if (feedback)
        expected << QStringLiteral("feedback");
    if (share || feedback)
        expected << QStringLiteral("tall");
    expected << QStringLiteral("cellular") << QStringLiteral("tall") << QStringLiteral("about")
             << QStringLiteral("tall") << QStringLiteral("signout") << QStringLiteral("thin");

    const QList<pt::RowItem> rows = SettingsPrimaryItemBuilder().items();
    PT_FUZZ_CHECK(names(rows) == expected);
    // Divider rows are included, so each divider also needs its own non-empty, distinct
    // identifier.
    QSet<QString> identifiers;
    for (const pt::RowItem &row : rows) {
        PT_FUZZ_CHECK(!row.identifier.isEmpty() && !identifiers.contains(row.identifier));
        identifiers.insert(row.identifier);
        // The switch must show the option stored by setAllowCellularDownloads before the builder
        // ran.
        if (row.identifier == QLatin1String("cellular"))
            PT_FUZZ_CHECK(row.data.value<SettingsSwitchCellModel>().enabled == cellular);
    }
}

void checkHeader(FuzzedDataProvider &input)
{
    // Every field gets arbitrary fuzzed text, so the branches of the name and location joins below
    // are reached across inputs.
    auto account = pt::RecordStore::make<Account>();
    account->setFirstName(fuzz::anyText(input));
    account->setLastName(fuzz::anyText(input));
    account->setCity(fuzz::anyText(input));
    account->setCountry(fuzz::anyText(input));
    account->setEmail(fuzz::anyText(input));
    std::shared_ptr<Subscription> subscription;
    if (input.ConsumeBool()) {
        subscription = pt::RecordStore::make<Subscription>();
        subscription->setStatus(fuzz::anyText(input));
    }
    // Without an account the subscription is still passed, yet name, location and email must all
    // stay empty.
    const bool withAccount = input.ConsumeBool();
    const SettingsHeaderCellModel header =
        SettingsPrimaryItemBuilder::headerModel(withAccount ? account : nullptr, subscription);
    if (!withAccount) {
        PT_FUZZ_CHECK(header.name.isEmpty() && header.location.isEmpty() && header.email.isEmpty());
        return;
    }
    // Expectations use the values read back from the account, not the generated texts.
    const QString first = account->firstName();
    const QString last = account->lastName();
    if (first.isEmpty())
        PT_FUZZ_CHECK(header.name.isEmpty()); // a last name alone is not shown
    else
        PT_FUZZ_CHECK(header.name == (last.isEmpty() ? first : first + QLatin1Char(' ') + last));
    const QString city = account->city();
    const QString country = account->country();
    // Example: city "Oslo" and country "Norway" give "Oslo, Norway"; an empty country gives just
    // "Oslo", with no trailing comma.
    if (!city.isEmpty() && !country.isEmpty())
        PT_FUZZ_CHECK(header.location == city + QStringLiteral(", ") + country);
    else
        PT_FUZZ_CHECK(header.location == city + country);
    PT_FUZZ_CHECK(header.email == account->email());
    // Without a subscription the status must be empty; with one, any status is accepted.
    PT_FUZZ_CHECK(subscription || header.subscriptionStatus.isEmpty());
}

void checkVersionRows(const QStringList &versions, const QStringList &builds)
{
    const QList<pt::RowItem> rows = SettingsVersionHistoryItemBuilder().items();
    const QStringList shown = names(rows);
    // Two rows per version: the version row and its thin divider.
    PT_FUZZ_CHECK(shown.size() == 2 * versions.size());
    // Builds are appended only when the two lists are equally long: versions ["1.2"] and builds
    // ["34"] give "1.2.34", while two builds against one version leave the row as "1.2".
    const bool paired = versions.size() == builds.size();
    for (qsizetype i = 0; i < versions.size(); ++i) {
        PT_FUZZ_CHECK(shown.at(2 * i) ==
                      (paired ? versions.at(i) + QLatin1Char('.') + builds.at(i) : versions.at(i)));
        PT_FUZZ_CHECK(shown.at(2 * i + 1) == QLatin1String("thin"));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Runs once per process: home is redirected to scratch storage, and the bundle folder is
    // created so loadConfiguration can write config.json into it for every input.
    fuzz::startApplication(argc, argv);
    pt::AppPaths::setHome(fuzz::scratchPath(QStringLiteral("home")));
    QDir().mkpath(fuzz::scratchPath(QStringLiteral("bundle")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::DeliverPostedEvents delivered;
    FuzzedDataProvider input(data, size);
    loadConfiguration(input);
    // The cellular option is stored before the rows are built, so the switch model can be compared
    // against it.
    const bool cellular = input.ConsumeBool();
    UserConfigService::setAllowCellularDownloads(cellular);
    checkPrimaryRows(cellular);

    checkHeader(input);

    // Recorded versions as the tracker keeps them: each list of distinct texts.
    QStringList versions = anyList(input);
    QStringList builds = anyList(input);
    versions.removeDuplicates();
    builds.removeDuplicates();
    versions.removeAll(QString());
    builds.removeAll(QString());
    // The lists are written straight into the defaults under the history keys, without going
    // through a launch.
    pt::UserDefaults::standard().setValue(pt::VersionHistory::versionsKey, versions);
    pt::UserDefaults::standard().setValue(pt::VersionHistory::buildsKey, builds);
    // The rows are checked against the lists as the history reads them back, and the next two
    // checks tie those read-back lists to what was written.
    checkVersionRows(pt::VersionHistory::versionHistory(), pt::VersionHistory::buildHistory());
    PT_FUZZ_CHECK(pt::VersionHistory::versionHistory() == versions);
    PT_FUZZ_CHECK(pt::VersionHistory::buildHistory() == builds);
    return 0;
}
