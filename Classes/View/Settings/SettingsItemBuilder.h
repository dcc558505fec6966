#pragma once

#include "Platform/UI/RowDataModel.h"
#include "View/Settings/SettingsCellModels.h"

#include <QList>

// Makes the rows of one settings list. Builders are made per use and run on a worker of the
// global queue; they only read.
class SettingsItemBuilder
{
public:
    virtual ~SettingsItemBuilder() = default;

    // The rows, top to bottom.
    virtual QList<pt::RowItem> items() = 0;

    // A divider row under a fresh UUID: thin rows are 1 point high, the others 22.
    static pt::RowItem createDividerItem(bool thin);

protected:
    // A selectable row of dark text with the light "▻" that leads somewhere.
    static SettingsStandardCellModel disclosureRow(const QString &text, SettingsAction action);
    static pt::RowItem item(const QString &identifier, const QString &cellIdentifier,
                            const QVariant &model);
};
