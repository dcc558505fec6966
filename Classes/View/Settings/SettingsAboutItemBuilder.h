#pragma once

#include "View/Settings/SettingsItemBuilder.h"

// The about list: the version, the privacy and terms pages and the about text.
class SettingsAboutItemBuilder : public SettingsItemBuilder
{
public:
    QList<pt::RowItem> items() override;

    // A bundle page ("privacy", "terms") as UTF-8 text. A page the bundle lacks (or that
    // cannot be read) is logged, and its place taken by a line saying it is not available.
    static QString pageContent(const QString &name);

private:
    // A row that shows the page under the title; the page is read now, off the main thread.
    static SettingsStandardCellModel pageRow(const QString &title, const QString &page);
};
