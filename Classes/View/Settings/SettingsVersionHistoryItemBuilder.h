#pragma once

#include "View/Settings/SettingsItemBuilder.h"

// The versions this installation has run, each with its build when the tracker's lists pair
// up.
class SettingsVersionHistoryItemBuilder : public SettingsItemBuilder
{
public:
    QList<pt::RowItem> items() override;
};
