#pragma once

#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsItemBuilder.h"

#include <memory>

class Account;
class Subscription;

// The settings list: the member's header, sharing and feedback when the brand has them, the
// cellular-download switch, about and sign-out.
class SettingsPrimaryItemBuilder : public SettingsItemBuilder
{
public:
    QList<pt::RowItem> items() override;

    // The header's texts from the stored account and membership (either may be missing).
    static SettingsHeaderCellModel headerModel(const std::shared_ptr<Account> &account,
                                               const std::shared_ptr<Subscription> &subscription);
};
