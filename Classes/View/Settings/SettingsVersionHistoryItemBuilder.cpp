/*
 * Lists one standard row per recorded version, each followed by a thin divider. When the version
 * and build lists have equal length, each row reads version.build; for example, "2.3" and "140"
 * give "2.3.140". Otherwise the builds are ignored.
 */
#include "View/Settings/SettingsVersionHistoryItemBuilder.h"

#include "Platform/Core/VersionHistory.h"
#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsStandardCell.h"

QList<pt::RowItem> SettingsVersionHistoryItemBuilder::items()
{
    const QStringList versions = pt::VersionHistory::versionHistory();
    const QStringList builds = pt::VersionHistory::buildHistory();
    // Pairing is by position, so equal lengths are the only check that version and build belong
    // together.
    const bool paired = versions.size() == builds.size();
    QList<pt::RowItem> rows;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        SettingsStandardCellModel model;
        model.text = paired ? versions.at(i) + QLatin1Char('.') + builds.at(i) : versions.at(i);
        model.textColor = QColor(0x3f, 0x3f, 0x3f);
        model.rightIconColor = QColor(0x99, 0x99, 0x99);
        model.action = [](SettingsViewController *) {};
        // The text doubles as the row identifier, so two equal entries share one identifier.
        rows << item(model.text, SettingsStandardCell::cellIdentifier(),
                     QVariant::fromValue(model));
        rows << createDividerItem(true);
    }
    return rows;
}
