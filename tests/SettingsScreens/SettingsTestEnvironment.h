#pragma once

#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/VersionHistory.h"
#include "Platform/UI/Nodes/NodeTableView.h"
#include "Services/Account/Subscription/Subscription.h"
#include "View/Settings/SettingsCellModels.h"
#include "tests/LaunchScreens/ScreenTestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace pt::test {

// The settings screens against the fake server: ScreenTestEnvironment's bundle with the
// demo brand's names, theme and fonts, its string tables, pages and profile placeholder, and
// the features a test asks for.
class SettingsTestEnvironment
{
public:
    explicit SettingsTestEnvironment(brandserver::BrandServer &server,
                                     const QJsonObject &features = {})
        : m_screens(server)
    {
        const QDir source(sourceBundleDir());
        const QDir bundle(Bundle::main().root());
        for (const QString &path :
             {QStringLiteral("strings/Common.strings.json"),
              QStringLiteral("strings/Pulsetide.strings.json"),
              QStringLiteral("images/profile_picture.png"),
              QStringLiteral("fonts/PulsetideIcons.ttf"), QStringLiteral("html/terms.html")}) {
            bundle.mkpath(QFileInfo(path).path());
            QFile::copy(source.filePath(path), bundle.filePath(path));
        }
        // A page of our own, so that the test knows its exact text.
        writeFile(bundle.filePath(QStringLiteral("html/privacy.html")),
                  QStringLiteral("<h1>Privacy</h1><p>Caf\u00e9 policy \u2014 we keep little.</p>")
                      .toUtf8());
        QFile customer(source.filePath(QStringLiteral("customer.json")));
        QVERIFY(customer.open(QIODevice::ReadOnly));
        QJsonObject brand = QJsonDocument::fromJson(customer.readAll()).object();
        brand.insert(QStringLiteral("identifiers"),
                     QJsonObject{{QStringLiteral("local"), QStringLiteral("demo-customer")}});
        writeFile(bundle.filePath(QStringLiteral("customer.json")), QJsonDocument(brand).toJson());
        Bundle::main().setRoot(bundle.path());
        m_screens.setFeatures(features);     // reloads configuration and brand from the bundle
        BrandService::shared().loadConfig(); // also registers the icon font
        UserDefaults::standard().remove(QStringLiteral("v1_allowCellularDownloads"));
        VersionHistory::trackLaunch(); // this run's version 2.3, build 45
    }

    ScreenTestEnvironment &screens() { return m_screens; }

    static SubscriptionPtr storeMembership(const QString &status)
    {
        auto subscription = RecordStore::make<Subscription>();
        subscription->setIdentifier(QStringLiteral("77"));
        subscription->setStatus(status);
        subscription->setExpiry(QDateTime::currentDateTimeUtc().addDays(30));
        subscription->setServerTime(QDateTime::currentDateTimeUtc());
        if (RecordStore::save(subscription) != SaveResult::Succeeded)
            return nullptr;
        return subscription;
    }

    // The row identifiers with divider rows as "thin" or "tall".
    static QStringList rowNames(const QList<RowItem> &rows)
    {
        QStringList names;
        for (const RowItem &row : rows) {
            if (row.cellIdentifier == QStringLiteral("SettingsDividerCell"))
                names << (row.data.value<SettingsDividerCellModel>().thin ? QStringLiteral("thin")
                                                                          : QStringLiteral("tall"));
            else
                names << row.identifier;
        }
        return names;
    }

private:
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    ScreenTestEnvironment m_screens;
};

} // namespace pt::test
