/*
 * Builds the main settings list from the stored account, the membership, remote config flags, the
 * brand and the user config. items() reads all of these when it is called and appends rows top to
 * bottom, with dividers between groups. headerModel turns the account and membership into the
 * header's display strings. Each row action is a lambda that receives the SettingsViewController
 * when the row is selected, so the builder itself keeps no screen.
 */
#include "View/Settings/SettingsPrimaryItemBuilder.h"

#include "Services/Account/AccountService.h"
#include "Services/Account/Subscription/Subscription.h"
#include "Services/Brand/BrandService.h"
#include "Services/Config/ConfigService.h"
#include "Services/Download/UserConfigService.h"
#include "Utility/PTTranslationService.h"
#include "View/Settings/SettingsButtonCell.h"
#include "View/Settings/SettingsHeaderCell.h"
#include "View/Settings/SettingsStandardCell.h"
#include "View/Settings/SettingsSwitchCell.h"
#include "View/Settings/SettingsViewController.h"

namespace {

const QColor DarkText(0x3f, 0x3f, 0x3f);
const QColor Warning(0xff, 0x00, 0x00);

// A missing config counts as off, so the sharing and feedback rows are left out while no config is
// stored.
bool featureOn(const QString &key)
{
    const auto config = ConfigService::shared().config();
    return config && config->boolFeatureForKey(key);
}

} // namespace

SettingsHeaderCellModel
SettingsPrimaryItemBuilder::headerModel(const std::shared_ptr<Account> &account,
                                        const std::shared_ptr<Subscription> &subscription)
{
    SettingsHeaderCellModel model;
    if (account) {
        // With no account, every header field keeps its default from the model.
        model.artwork = account->photoURL();
        const QString first = account->firstName();
        const QString last = account->lastName();
        // A last name alone is not shown.
        if (!first.isEmpty())
            model.name = last.isEmpty() ? first : first + QLatin1Char(' ') + last;
        const QString city = account->city();
        const QString country = account->country();
        // When both are set they are joined, so "Lyon" and "France" give "Lyon, France". With only
        // one set, that one is used alone; with neither, the result is an empty string.
        if (!city.isEmpty() && !country.isEmpty())
            model.location = city + QStringLiteral(", ") + country;
        else
            model.location = !city.isEmpty() ? city : country;
        model.email = account->email();
    }
    // Without a stored membership there is no state to name, so the line stays empty.
    if (subscription)
        model.subscriptionStatus = PTTranslationService::translate(
            QStringLiteral("subscription.state.%1").arg(subscription->status()));
    return model;
}

QList<pt::RowItem> SettingsPrimaryItemBuilder::items()
{
    // A fresh service is made on each call, and the account and subscription are read once for the
    // header.
    const AccountService accounts;
    QList<pt::RowItem> rows;
    rows << createDividerItem(true);
    // The header uses its cell identifier as its row identifier, so that identifier is fixed
    // rather than fresh.
    rows << item(
        SettingsHeaderCell::cellIdentifier(), SettingsHeaderCell::cellIdentifier(),
        QVariant::fromValue(headerModel(accounts.account(), accounts.existingSubscription())));
    rows << createDividerItem(true);

    const bool tellFriends = featureOn(QStringLiteral("tell_friends"));
    const bool sendFeedback = featureOn(QStringLiteral("send_feedback"));
    if (tellFriends) {
        SettingsButtonCellModel share;
        const auto brand = BrandService::shared().brand();
        // With no brand loaded the app name is empty and the title reads "Tell friends about ".
        share.title =
            QStringLiteral("Tell friends about %1").arg(brand ? brand->appName : QString());
        rows << item(QStringLiteral("share"), SettingsButtonCell::cellIdentifier(),
                     QVariant::fromValue(share));
    }
    // A thin divider separates the two buttons only when both are shown. The full divider below
    // closes the group when either one is shown.
    if (tellFriends && sendFeedback)
        rows << createDividerItem(true);
    if (sendFeedback) {
        SettingsButtonCellModel feedback;
        feedback.title = QStringLiteral("Send Feedback");
        rows << item(QStringLiteral("feedback"), SettingsButtonCell::cellIdentifier(),
                     QVariant::fromValue(feedback));
    }
    if (tellFriends || sendFeedback)
        rows << createDividerItem(false);

    SettingsSwitchCellModel cellular;
    cellular.text = QStringLiteral("Allow Cellular Downloads");
    cellular.textColor = DarkText;
    cellular.enabled = UserConfigService::allowCellularDownloads();
    // The switch cell turns the switch back when this returns false, so the setter's result
    // decides whether a toggle sticks.
    cellular.action = [](bool on) { return UserConfigService::setAllowCellularDownloads(on); };
    rows << item(QStringLiteral("cellular"), SettingsSwitchCell::cellIdentifier(),
                 QVariant::fromValue(cellular));
    rows << createDividerItem(false);

    const SettingsStandardCellModel about = disclosureRow(
        QStringLiteral("About"), [](SettingsViewController *screen) { screen->pushSettings(1); });
    rows << item(QStringLiteral("about"), SettingsStandardCell::cellIdentifier(),
                 QVariant::fromValue(about));
    rows << createDividerItem(false);

    SettingsStandardCellModel signOut;
    signOut.text = QStringLiteral("Sign Out");
    signOut.textColor = Warning;
    signOut.rightIcon = QStringLiteral("⚠");
    signOut.rightIconColor = Warning;
    signOut.shouldAllowSelection = true;
    // Sign Out only asks first; the controller's confirmSignOut shows the sheet.
    signOut.action = [](SettingsViewController *screen) { screen->confirmSignOut(); };
    rows << item(QStringLiteral("signout"), SettingsStandardCell::cellIdentifier(),
                 QVariant::fromValue(signOut));
    rows << createDividerItem(true);
    return rows;
}
