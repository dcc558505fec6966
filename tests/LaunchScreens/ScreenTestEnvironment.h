/*
 * Builds and tears down the global state that launch-screen tests share around one
 * ScreenTestEnvironment: the API environment, storyboard registry, SharedData launch metadata,
 * alerts, progress HUDs and the mail composer hooks. Screens are put into the key window through
 * showWelcome or show, wrapped in a PulsetideNavigationController. Rewriting config.json or
 * customer.json in the bundle reloads the configuration and brand services straight away. The
 * destructor waits for pending work, dismisses leftover alerts and HUDs, and resets the
 * singletons, so the next test starts from nothing.
 */
#pragma once

#include "App/SharedData.h"
#include "Api/ApiTestEnvironment.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/MailComposer.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressHud.h"
#include "Services/Program/Program.h"
#include "View/Launch/LaunchStoryboard.h"
#include "View/Launch/PulsetideNavigationController.h"
#include "View/Launch/UpdatePasswordPresentation.h"
#include "View/Login/LoginStoryboard.h"
#include "tests/PlatformUI/UiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace pt::test {

// The screens against the in-process fake server: a fresh data home and bundle (from
// ApiTestEnvironment), the real "Launch" and "Login" storyboards with the template
// placeholders, launch metadata of a 320x568@2 phone in portrait, and a mail composer that
// records the links it would open.
class ScreenTestEnvironment
{
public:
    // With `diskBytes`, the data home lives on a small disk of its own (see DiskFaults.h).
    explicit ScreenTestEnvironment(brandserver::BrandServer &server, qint64 diskBytes = 0)
        : m_api(server, BrandSetup{}, diskBytes)
    {
        // m_api is fully built by now, so the resets and registrations below run against the fresh
        // data home and bundle.
        resetUi();
        AlertRecorder::clearHistory();
        SharedData::shared().clear();
        UpdatePasswordPresentation::resetForTests();
        LaunchStoryboard::registerTemplatePlaceholders();
        LaunchStoryboard::registerLaunchStoryboard();
        LoginStoryboard::registerLoginStoryboard();
        // SharedData is cleared above before these keys are set, so the launch metadata survives;
        // clearing afterwards would drop it.
        SharedData::shared().setValue(SharedData::LaunchBoundsKey, QRectF(0, 0, 320, 568));
        SharedData::shared().setValue(SharedData::LaunchScaleKey, 2.0f);
        SharedData::shared().setValue(SharedData::LaunchOrientationKey, 1);
        MailComposer::setCanSendMailOverride(true);
        // Links the composer would open are collected in openedUrls instead, and reported as
        // opened by returning true.
        MailComposer::setUrlOpener([this](const QUrl &url) {
            openedUrls.append(url);
            return true;
        });
    }

    ~ScreenTestEnvironment()
    {
        // Lets the refreshes the screens started finish against the open database.
        spin(100);
        // Taps button 0 of the top alert until tapTopAlert reports none left, which also clears
        // alerts stacked under it.
        while (AlertRecorder::tapTopAlert(0)) {
        }
        for (ProgressHud *hud : ProgressHud::visibleHuds())
            hud->dismiss();
        Application::shared().resetForTests();
        StoryboardRegistry::shared().reset();
        MailComposer::setUrlOpener({});
        MailComposer::setCanSendMailOverride(std::nullopt);
        SharedData::shared().clear();
        // Handles events queued by the resets above before m_api, destroyed after this body, takes
        // the data home down.
        spin(0);
    }

    // The configuration's features, merged over an empty set, then the brand again.
    void setFeatures(const QJsonObject &features)
    {
        editBundleFile(QStringLiteral("config.json"), [&](QJsonObject &config) {
            config.insert(QStringLiteral("features"), features);
        });
    }

    void setSupportEmail(const QString &address)
    {
        editBundleFile(QStringLiteral("customer.json"), [&](QJsonObject &customer) {
            customer.insert(QStringLiteral("support_email"), address);
        });
    }

    // The demo brand's launch images in the test's bundle.
    static void addLaunchImages()
    {
        // Copies only welcome_*.png from the source bundle's images folder. QFile::copy leaves an
        // existing file of the same name untouched.
        const QDir source(QDir(sourceBundleDir()).filePath(QStringLiteral("images")));
        const QString root = Bundle::main().root();
        QDir(root).mkpath(QStringLiteral("images"));
        for (const QString &name : source.entryList({QStringLiteral("welcome_*.png")}, QDir::Files))
            QFile::copy(source.filePath(name), QDir(root).filePath(QStringLiteral("images/") + name));
        Bundle::main().setRoot(root);
    }

    // The welcome screen as start-up leaves it: the only screen of the application's
    // navigation controller in the shown window.
    NavigationController *showWelcome()
    {
        return show(StoryboardRegistry::shared().instantiateInitialViewController(
            QStringLiteral("Launch")));
    }

    NavigationController *show(std::unique_ptr<ViewController> screen)
    {
        // release gives the screen to the navigation controller, so the unique_ptr no longer
        // deletes it.
        auto *navigation = new PulsetideNavigationController(screen.release());
        Application::shared().setRootViewController(navigation);
        Application::shared().applyScreenSize();
        Application::shared().keyWindow()->show();
        return navigation;
    }

    static void storeProgram(const QString &identifier, const QString &masterTemplate)
    {
        auto program = RecordStore::make<Program>();
        program->setIdentifier(identifier);
        // Always ordinal 0, so several programs stored here share one ordinal.
        program->setOrdinal(0);
        program->setName(QStringLiteral("Program ") + identifier);
        program->setMasterTemplate(masterTemplate);
        program->setTemplateKey(QStringLiteral("TEMPLATE_A"));
        program->setCustomerTemplateIdentifier(QStringLiteral("1"));
        QCOMPARE(program->save(), SaveResult::Succeeded);
    }

    // Account 1001 with the demo token, which the launch decision treats as signed in.
    static AccountPtr storeSignedInMember()
    {
        return ApiTestEnvironment::storeAccount(QStringLiteral("1001"),
                                                ApiTestEnvironment::DemoEmail,
                                                ApiTestEnvironment::DemoToken);
    }

    // Object names of the stacked screens, in the order of the navigation controller's list.
    static QStringList stackNames(const NavigationController *navigation)
    {
        QStringList names;
        for (const ViewController *screen : navigation->viewControllers())
            names << screen->objectName();
        return names;
    }

    static QString topAlertTitle()
    {
        const AlertOverlay *alert = AlertRecorder::topAlert();
        // Empty when no alert is showing.
        return alert ? alert->content().title : QString();
    }

    SmallDisk *disk() const { return m_api.disk(); }

    QList<QUrl> openedUrls;

private:
    // Reads one JSON file at the bundle root, lets edit change it, and writes it back; a file that
    // isn't a JSON object reads as an empty one. Config is then reloaded before the brand, because
    // the brand's config layer is applied on top of the fresh configuration.
    template <typename Edit> void editBundleFile(const QString &name, Edit edit)
    {
        const QString path = QDir(Bundle::main().root()).filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        edit(json);
        // Truncate so a shorter document leaves none of the old bytes behind.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(json).toJson());
        file.close();
        ConfigService::shared().reset();
        ConfigService::shared().loadConfig();
        BrandService::shared().reset();
        BrandService::shared().loadBrandConfig();
        // The brand layer is applied only when a brand loaded.
        if (const auto brand = BrandService::shared().brand())
            ConfigService::shared().applyBrand(brand->configLayer());
    }

    // Built before the constructor body and destroyed after the destructor body, so it outlives
    // every reset made there.
    ApiTestEnvironment m_api;
};

} // namespace pt::test
