#include "View/Settings/SettingsItemBuilder.h"

#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsDividerCell.h"

#include <QUuid>

pt::RowItem SettingsItemBuilder::createDividerItem(bool thin)
{
    SettingsDividerCellModel model;
    model.thin = thin;
    return item(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                SettingsDividerCell::cellIdentifier(), QVariant::fromValue(model));
}

pt::RowItem SettingsItemBuilder::item(const QString &identifier, const QString &cellIdentifier,
                                      const QVariant &model)
{
    return pt::RowItem{identifier, QString(), cellIdentifier, model};
}
