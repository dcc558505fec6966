/*
 * Runs the delegate's start-up steps one call at a time: it writes the version line, attaches the
 * log sinks, loads the configuration and the brand layer over it, starts a reachability watcher,
 * starts the outside clients, and opens the database. Steps that read ConfigService's config rely
 * on loadConfiguration having run first; until then they find no config and either skip the work
 * or watch no particular host. The helper owns the reachability watcher and removes its handler,
 * under the same key, when it is destroyed.
 */
#include "App/AppDelegateHelper.h"

#include "App/AppServices.h"
#include "App/OutsideClients.h"
#include "App/SharedData.h"
#include "Platform/Core/Logging.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Reachability.h"
#include "Platform/Core/VersionHistory.h"
#include "Services/Account/AccountService.h"
#include "Services/Config/ConfigService.h"
#include "Services/Storage/StorageService.h"

namespace {
// The handler is added and later removed under this key, so both calls must use the same string.
const QString kReachabilityHandlerKey = QStringLiteral("Reachability");
}

AppDelegateHelper::AppDelegateHelper(QObject *parent) : QObject(parent) {}

AppDelegateHelper::~AppDelegateHelper()
{
    // m_responder stays null when trackReachability never ran, so the destructor checks before
    // removing the handler.
    if (m_responder)
        m_responder->removeHandler(kReachabilityHandlerKey);
}

void AppDelegateHelper::trackLaunch()
{
    // Stored on a worker: the write waits for the disk, and nothing before the first screen
    // reads the lists.
    pt::VersionHistory::trackLaunchInBackground();
    pt::SystemLog::write(QStringLiteral("Version: %1, Build: %2")
                             .arg(pt::VersionHistory::currentVersion(),
                                  pt::VersionHistory::currentBuild()));
}

void AppDelegateHelper::configureLogging()
{
    pt::Logging::attachSystemLogSink();
    pt::Logging::attachConsoleSink();
}

void AppDelegateHelper::loadConfiguration()
{
    // The order matters: the configuration loads first, then the brand loads its own settings, and
    // only then is the brand's layer applied over the loaded configuration.
    auto &config = ConfigService::shared();
    config.loadConfig();
    auto &brand = AppServices::brand();
    brand.loadConfig();
    config.applyBrand(brand.brandLayer());
}

void AppDelegateHelper::applyTheme()
{
    AppServices::brand().applyBrand();
}

void AppDelegateHelper::trackReachability()
{
    // Stored before the watcher exists, so anything reading the value before the first status
    // callback finds 0 rather than a value left by an earlier run.
    SharedData::shared().setValue(SharedData::ReachabilityKey, 0);
    QString host;
    // Either the config or its current endpoint may be absent; the host then stays empty.
    if (const auto config = ConfigService::shared().config()) {
        if (const auto endpoint = config->currentEndpoint())
            host = endpoint->host;
    }
    // Without a current endpoint the general internet connection is watched instead.
    m_responder = std::make_unique<pt::Reachability>(host);
    m_responder->addHandler(kReachabilityHandlerKey, [](pt::Reachability::Status status) {
        // The value is stored before the notice, so observers read the new status.
        SharedData::shared().setValue(SharedData::ReachabilityKey, int(status));
        pt::NotificationCenter::defaultCenter().post(SharedData::ReachabilityChangedNotification);
    });
}

void AppDelegateHelper::registerCrashReporting()
{
    const auto config = ConfigService::shared().config();
    // Each outside client starts only when its key is present; without a config or without the
    // key, that client is never started.
    if (config && config->hasKey(QStringLiteral("crash_report_key")))
        OutsideClients::crashReporter().start(config->keyForName(QStringLiteral("crash_report_key")));
}

void AppDelegateHelper::registerAnalytics()
{
    const auto config = ConfigService::shared().config();
    if (!config || !config->hasKey(QStringLiteral("analytics_write_key")))
        return;
    AnalyticsConfiguration configuration;
    configuration.writeKey = config->keyForName(QStringLiteral("analytics_write_key"));
    const QVariant flushAt = config->settingForKey(QStringLiteral("analytics_flush_at"));
    bool isNumber = false;
    // flushAt changes only when the setting converts to a nonzero unsigned number: "20" sets it to
    // 20, while "0", "abc" or an absent setting keep the configuration's default.
    const qulonglong threshold = flushAt.toULongLong(&isNumber);
    if (flushAt.isValid() && isNumber && threshold != 0)
        configuration.flushAt = threshold;
    OutsideClients::analytics().setup(configuration);
}

void AppDelegateHelper::registerBetaDistribution()
{
    const auto config = ConfigService::shared().config();
    if (config && config->hasKey(QStringLiteral("beta_distribution_token")))
        OutsideClients::betaDistribution().start(
            config->keyForName(QStringLiteral("beta_distribution_token")));
}

bool AppDelegateHelper::initialiseDatabase(pt::Error *error)
{
    // open fills `error` and answers false on failure; the pending sign-out is then never
    // attempted.
    if (!StorageService().open(error))
        return false;
    // Before anything reads the account: a sign-out the last run could not store.
    AccountService().finishPendingSignOut();
    return true;
}

void AppDelegateHelper::handleResetOpenWithURL(const QUrl &url)
{
    // No handler is set before one registers or after resetAll; the link is then dropped.
    if (const auto &handler = AppServices::resetLinkHandler())
        handler(url);
}
