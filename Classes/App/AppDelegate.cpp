#include "App/AppDelegate.h"

#include "App/AppDelegateHelper.h"
#include "App/SharedData.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Logging.h"
#include "Platform/Media/RemoteControlCenter.h"
#include "Platform/UI/Application.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/UI/Screen.h"
#include "Services/Config/ConfigService.h"
#include "Services/Storage/StorageService.h"
#include "Utility/UI/InterfaceOrientation.h"
#include "Utility/UI/Legacy.h"
#include "View/Launch/LaunchImageStore.h"

#include <QGuiApplication>
#include <QRectF>

namespace {

// The system log's line, and the member's message, for a database the run cannot use.
QString unusableDatabaseLine(const QString &reason)
{
    return QStringLiteral("The database %1 cannot be opened: %2")
        .arg(StorageService::databasePath(), reason);
}

} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::attach(pt::Application &application)
{
    connect(&application, &pt::Application::didEnterBackground, this,
            &AppDelegate::applicationDidEnterBackground);
    connect(&application, &pt::Application::willEnterForeground, this,
            &AppDelegate::applicationWillEnterForeground);
    connect(&application, &pt::Application::willTerminate, this,
            &AppDelegate::applicationWillTerminate);
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions()
{
    saveLaunchScreenMetadata();
    // The first screen shows the launch image: it is decoded on a worker meanwhile.
    LaunchImage::prefetch(LaunchImage::Metadata::fromSharedData(), qApp->devicePixelRatio());
    m_helper = std::make_unique<AppDelegateHelper>();
    m_helper->trackLaunch();
    m_helper->configureLogging();
    m_helper->loadConfiguration();
    m_helper->applyTheme();
    m_helper->trackReachability();
    m_helper->registerCrashReporting();
    m_helper->registerAnalytics();
    m_helper->registerBetaDistribution();
    pt::Error databaseError;
    if (!m_helper->initialiseDatabase(&databaseError)) {
        // Nothing may run against a closed store, and the file is left as it is: start-up
        // stops here and the caller shows why.
        m_startupFailure = unusableDatabaseLine(databaseError.message);
        pt::SystemLog::write(m_startupFailure);
        return false;
    }
    // Damage the open did not read for (it reads every page only after a run that did not end
    // cleanly) ends the run the same way when a statement meets it.
    m_damageObserver = pt::NotificationCenter::defaultCenter().addObserver(
        pt::RecordStore::DamageNotification, [this](const pt::Notification &notification) {
            databaseFoundDamaged(
                notification.userInfo.value(pt::RecordStore::DamageReasonKey).toString());
        });
    pt::Application::shared().setIdleTimerDisabled(false);
    AppServices::downloads().didFinishLaunching();
    // Media keys and the desktop's player controls reach the player through this delegate.
    auto &remoteControls = pt::RemoteControlCenter::shared();
    remoteControls.beginReceivingRemoteControlEvents();
    m_receivingRemoteControl = true;
    m_firstResponder = canBecomeFirstResponder();
    if (m_firstResponder) {
        remoteControls.setFirstResponder(this, [this](const RemoteControlEvent &event) {
            remoteControlReceivedWithEvent(event);
        });
    }
    return true;
}

void AppDelegate::saveLaunchScreenMetadata()
{
    auto &shared = SharedData::shared();
    shared.setValue(SharedData::LaunchBoundsKey, Legacy::boundsRotatedWithStatusBar());
    shared.setValue(SharedData::LaunchScaleKey, pt::Screen::main().scale());
    shared.setValue(SharedData::LaunchOrientationKey, int(StatusBar::orientation()));
}

void AppDelegate::remoteControlReceivedWithEvent(const RemoteControlEvent &event)
{
    AppServices::remoteControls().remoteControlReceivedWithEvent(event);
}

void AppDelegate::applicationDidEnterBackground()
{
    AppServices::downloads().didEnterBackground();
}

void AppDelegate::applicationWillEnterForeground()
{
    // Set before the downloads move, so a reset link arriving in this return finds it.
    SharedData::shared().setValue(SharedData::ResetPasswordBackgroundLaunchKey, true);
    AppServices::downloads().didEnterForeground();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminating)
        return;
    m_terminating = true;
    // The process's last lines are few: written as they come, they need no writer thread
    // (started, flushed and joined only for them), and "Ready to terminate" ends the log.
    pt::Logging::endWriterThread();
    QPointer<AppDelegate> self(this);
    m_terminationTask = BackgroundTasks::shared().begin([self] {
        if (self)
            self->finishTermination(QStringLiteral("Expired termination"), true);
    });
    AppServices::downloads().willTerminateCompletion([self] {
        if (self)
            self->finishTermination(QStringLiteral("Ready to terminate"), false);
    });
}

void AppDelegate::finishTermination(const QString &logLine, bool expired)
{
    // Whichever comes first, the downloads' completion or the expiry, closes the database;
    // the other finds the work done.
    if (m_terminationFinished)
        return;
    pt::SystemLog::write(logLine);
    // An expired wait never reached the downloads' own end: they still journal their
    // background tasks, before the database goes.
    if (expired)
        AppServices::downloads().terminationWaitExpired();
    StorageService::close();
    BackgroundTasks::shared().end(m_terminationTask);
    m_terminationTask = BackgroundTasks::InvalidId;
    m_terminationFinished = true;
    Q_EMIT terminationFinished();
}

void AppDelegate::databaseFoundDamaged(const QString &reason)
{
    if (!m_startupFailure.isEmpty() || m_terminationFinished)
        return;
    m_damageObserver.reset();
    m_startupFailure = unusableDatabaseLine(reason);
    pt::SystemLog::write(m_startupFailure);
    Q_EMIT databaseDamaged(m_startupFailure);
}

void AppDelegate::setLinkHandler(std::function<bool(const QUrl &)> handler)
{
    m_linkHandler = std::move(handler);
}

bool AppDelegate::applicationOpenURL(const QUrl &url)
{
    if (m_linkHandler && m_linkHandler(url))
        return false;
    // A phone hands an application only the links of the schemes it registered; here any
    // program can pass any link, so the scheme is checked before the link is acted on.
    const QString scheme = ConfigService::shared().customURLScheme();
    const bool ours = !scheme.isEmpty() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
    if (ours && url.host() == QLatin1String("reset") && m_helper)
        m_helper->handleResetOpenWithURL(url);
    return false;
}

void AppDelegate::applicationHandleEventsForBackgroundURLSessionCompletionHandler(
    const QString &identifier, std::function<void()> completionHandler)
{
    AppServices::downloads().handleEventsForBackgroundURLSession(identifier,
                                                                 std::move(completionHandler));
}
