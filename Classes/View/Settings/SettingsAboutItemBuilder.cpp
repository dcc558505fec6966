/*
 * Builds the about list's rows in a fixed order: divider, version row, divider, privacy row,
 * divider, terms row, divider, about text. The privacy and terms rows carry their page's HTML,
 * which pageContent reads from the main bundle when the list is built. Selecting one of those rows
 * pushes the page on the settings screen. The about text takes the customer's names from the
 * current brand.
 */
#include "View/Settings/SettingsAboutItemBuilder.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/VersionHistory.h"
#include "Services/Brand/BrandService.h"
#include "Utility/PTTranslationService.h"
#include "View/Settings/SettingsAboutCell.h"
#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsStandardCell.h"
#include "View/Settings/SettingsViewController.h"

SettingsStandardCellModel SettingsAboutItemBuilder::pageRow(const QString &title,
                                                            const QString &page)
{
    const QString content = pageContent(page);
    // Title and content are captured by value. Selecting the row later pushes the text read now,
    // and the file is not read again.
    return disclosureRow(title, [title, content](SettingsViewController *screen) {
        screen->pushContent(title, content);
    });
}

QString SettingsAboutItemBuilder::pageContent(const QString &name)
{
    const QString type = QStringLiteral("html");
    const pt::Bundle &bundle = pt::Bundle::main();
    // Checking the path first lets the log tell a missing file apart from one that is present but
    // cannot be read.
    const bool present = !bundle.pathForResource(name, type).isEmpty();
    const auto data = present ? bundle.dataForResource(name, type) : std::nullopt;
    if (!data) {
        pt::Bundle::logUnreadable(name + QLatin1Char('.') + type,
                                  present ? QStringLiteral("it cannot be opened")
                                          : QStringLiteral("it is missing"));
        // A blank page would look like one still loading.
        return QStringLiteral("<p>%1</p>").arg(
            PTTranslationService::translate(QStringLiteral("settings.content.unavailable"))
                .toHtmlEscaped());
    }
    // The file's bytes are decoded as UTF-8.
    return QString::fromUtf8(*data);
}

QList<pt::RowItem> SettingsAboutItemBuilder::items()
{
    const QString standard = SettingsStandardCell::cellIdentifier();
    QList<pt::RowItem> rows;
    rows << createDividerItem(false);
    const QString version =
        QStringLiteral("Version: %1.%2")
            .arg(pt::VersionHistory::currentVersion(), pt::VersionHistory::currentBuild());
    rows << item(QStringLiteral("version"), standard,
                 QVariant::fromValue(disclosureRow(
                     version, [](SettingsViewController *screen) { screen->pushSettings(2); })));
    rows << createDividerItem(false);
    rows << item(
        QStringLiteral("privacy"), standard,
        QVariant::fromValue(pageRow(QStringLiteral("Privacy"), QStringLiteral("privacy"))));
    rows << createDividerItem(true);
    rows << item(QStringLiteral("terms"), standard,
                 QVariant::fromValue(pageRow(QStringLiteral("Terms"), QStringLiteral("terms"))));
    rows << createDividerItem(true);

    // With no brand, both customer names are empty, and the two lines that use them keep only
    // their fixed words.
    const auto brand = BrandService::shared().brand();
    SettingsAboutCellModel about;
    about.builtBy = QStringLiteral("Proudly build for %1 by Pulsetide.")
                        .arg(brand ? brand->customerName : QString());
    about.applicationCopyright = QStringLiteral("Application Copyright © 2014 Pulsetide");
    about.contentCopyright = QStringLiteral("Content Copyright © 2014 %1")
                                 .arg(brand ? brand->customerLegalName : QString());
    about.rights = QStringLiteral("All rights reserved.");
    rows << item(QStringLiteral("about"), SettingsAboutCell::cellIdentifier(),
                 QVariant::fromValue(about));
    return rows;
}
