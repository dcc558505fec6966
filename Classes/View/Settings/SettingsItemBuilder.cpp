/*
 * Provides the helpers shared by the settings builders: a divider row, a preset model for
 * disclosure rows, and a function that wraps a model into a row item.
 */
#include "View/Settings/SettingsItemBuilder.h"

#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsDividerCell.h"

#include <QUuid>

pt::RowItem SettingsItemBuilder::createDividerItem(bool thin)
{
    SettingsDividerCellModel model;
    model.thin = thin;
    // Every call draws a new identifier, so dividers stay distinct rows even though they all share
    // one cell type.
    return item(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                SettingsDividerCell::cellIdentifier(), QVariant::fromValue(model));
}

SettingsStandardCellModel SettingsItemBuilder::disclosureRow(const QString &text,
                                                             SettingsAction action)
{
    SettingsStandardCellModel model;
    model.text = text;
    model.textColor = QColor(0x3f, 0x3f, 0x3f);
    model.rightIcon = QStringLiteral("▻");
    model.rightIconColor = QColor(0x99, 0x99, 0x99);
    model.shouldAllowSelection = true;
    // The action is moved in, so the caller's copy is no longer used.
    model.action = std::move(action);
    return model;
}

pt::RowItem SettingsItemBuilder::item(const QString &identifier, const QString &cellIdentifier,
                                      const QVariant &model)
{
    // The second string field of the row is left null.
    return pt::RowItem{identifier, QString(), cellIdentifier, model};
}
