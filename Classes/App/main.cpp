#include "App/AppDelegate.h"
#include "App/CommandLine.h"
#include "App/MainInterface.h"
#include "App/ServiceRegistration.h"
#include "App/SingleInstance.h"
#include "App/StartupFailure.h"
#include "App/TerminationSignals.h"
#ifdef PT_TEST_COMMANDS
#include "App/TestCommands.h"
#endif
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/DataFolder.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/Logging.h"
#include "Platform/Core/NetworkAccess.h"
#include "Platform/Core/NetworkInformationBackend.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/UrlSession/UrlSession.h"
#include "Platform/Storage/TaskQueue/TaskQueue.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/FirstFrame.h"
#include "Platform/UI/MailComposer.h"
#include "Platform/UI/Screen.h"
#include "Services/Brand/BrandService.h"
#include "Services/Storage/SchemaImage.h"
#include "Services/Storage/StorageService.h"
#include "View/Launch/LaunchImage.h"
#include "View/Launch/LaunchImageStore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

QString defaultBundleDirectory()
{
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/pulsetide/Resources"));
    if (QDir(installed).exists())
        return QDir::cleanPath(installed);
    return QStringLiteral(PT_SOURCE_BUNDLE_DIR);
}

void bringWindowForward()
{
    QWidget *window = pt::Application::shared().keyWindow();
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The program's arguments as QCoreApplication::arguments() gives them once Qt has taken out its
// own options; read before the application object exists.
QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Takes the data folder for this process, and the database's open starts on its queue as soon
// as the folder is this process's alone. Answers the exit code when this process must end: the
// folder cannot be used, or another instance owns it (and took the link) or cannot be trusted.
std::optional<int> takeDataFolder(const AppOptions &options,
                                  std::unique_ptr<SingleInstance> &instance)
{
    if (!options.home.isEmpty())
        pt::AppPaths::setHome(options.home);
    // Nothing is read from or written to the data folder before it is known to be the
    // member's alone.
    // A folder that holds our database or options is ours throughout; in any other only the
    // folder itself is narrowed.
    const QStringList applicationFiles{
        QStringLiteral("Documents/") + StorageService::DatabaseFileName,
        QFileInfo(pt::UserDefaults::fileName()).fileName()};
    const auto dataFolder = pt::DataFolder::claim(pt::AppPaths::home(), applicationFiles);
    if (!dataFolder) {
        std::fprintf(stderr, "pulsetide: %s\n", qPrintable(dataFolder.error().message));
        return 1;
    }
    const QString home = dataFolder.value();
    pt::AppPaths::setHome(home);
    // A first start puts the new database in place whole instead of running its statements.
    StorageService::useSchemaImage(SchemaImage::image());
    instance = std::make_unique<SingleInstance>(home);
    // Once the folder is ours alone and no other instance uses it, the database opens (a new
    // one gets its schema) on its own queue while the rest of start-up runs; the start-up step
    // that opens it takes the outcome in its turn.
    // Every page of the file is read for damage only when the last owner of the folder did not
    // end cleanly: that read grows with the catalogue.
    const auto owned = [&instance] {
        StorageService::setLastRunEndedCleanly(instance->lastOwnerEndedCleanly());
        StorageService::beginOpening();
    };
    switch (instance->claim(options.url, owned)) {
    case SingleInstance::Outcome::Primary:
        return std::nullopt;
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::Refused:
        std::fprintf(stderr, "pulsetide: %s\n", qPrintable(instance->refusal()));
        return 1;
    }
    return 1;
}

void writeScreenshot(const QString &path)
{
    auto *window = pt::Application::shared().keyWindow();
    if (!window->grab().save(path, "PNG"))
        std::fprintf(stderr, "pulsetide: could not write the screenshot to %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    // A belt: whatever is created without an explicit mode stays the member's alone. The
    // platform layer sets the modes of the data folder and its files itself.
    ::umask(077);
    // Named before anything asks for the default data folder, which is named after it.
    QCoreApplication::setApplicationName(QStringLiteral("pulsetide"));
    // Arguments that hold none of Qt's own options read the same before the application object
    // as after it: the data folder is then taken, and the database's open (for a first start,
    // its file written and synced) begun, while Qt starts up. Otherwise Qt takes its options
    // out first.
    auto parsed = parseCommandLine(rawArguments(argc, argv));
    std::unique_ptr<SingleInstance> instance;
    if (parsed) {
        if (const auto exitCode = takeDataFolder(parsed.value(), instance))
            return *exitCode;
    }
    QApplication app(argc, argv);
    // The instance's socket is Qt's to close, before the application object goes.
    const auto closeInstance = qScopeGuard([&instance] { instance.reset(); });
    pt::Logging::useDefaultLevels();
    // Closing the window starts the termination wait; the application quits after it.
    app.setQuitOnLastWindowClosed(false);

    if (!parsed)
        parsed = parseCommandLine(QCoreApplication::arguments());
    if (!parsed) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(parsed.error().message),
                     qPrintable(commandLineUsage()));
        return 2;
    }
    const AppOptions &options = parsed.value();
    if (!instance) {
        if (const auto exitCode = takeDataFolder(options, instance))
            return *exitCode;
    }
    pt::Bundle::main().setRoot(options.bundle.isEmpty() ? defaultBundleDirectory() : options.bundle);
    pt::Screen::main().setSize(options.screenSize);
    pt::Screen::main().setScale(options.screenScale);
    // The two longest reads of start-up go to workers now, while the rest of it runs: the
    // first screen's launch image, and the font database with the bundle's fonts (the brand's
    // styles ask for them). Both come from the bundle alone.
    LaunchImage::prefetch(LaunchImage::Metadata::ofMainScreen(), app.devicePixelRatio());
    BrandService::registerBundleFontsInBackground();
    instance->listenForLaterInstances();

    ServiceRegistration::registerAll();

    auto &application = pt::Application::shared();
    AppDelegate delegate;
    delegate.attach(application);
#ifdef PT_TEST_COMMANDS
    delegate.setLinkHandler(&TestCommands::handle);
#endif
    TerminationSignals signalWatcher;
    QObject::connect(&signalWatcher, &TerminationSignals::terminationRequested, &application,
                     [&application](int) { application.terminate(); });
    QObject::connect(instance.get(), &SingleInstance::urlReceived, &delegate,
                     [&delegate](const QUrl &url) { delegate.applicationOpenURL(url); });
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &app,
                     &bringWindowForward);
    QObject::connect(&delegate, &AppDelegate::terminationFinished, &app, [&options] {
        if (!options.screenshot.isEmpty())
            writeScreenshot(options.screenshot);
        pt::Logging::flush();
        pt::Application::shared().resetForTests();
        QCoreApplication::quit();
    });

    // Finished transfers that the last run did not see through: the sessions hand them over
    // one main-thread turn after start-up, so their completion handlers must be stored now.
    const QStringList pendingSessions = pt::UrlSession::identifiersWithUndeliveredEvents();
    // The first screen shows no network state: reachability reports and transfers wait for
    // the network information backend, which loads once that screen is up.
    pt::NetworkInformationBackend::hold();
    // Nor does the network module open before that screen: a request sent for it waits on
    // its worker (downloads never do: they wait for the network information, released later).
    pt::holdNetworkModule();
    // Nothing that needs them starts once termination has begun.
    QObject::connect(&application, &pt::Application::willTerminate, &application, [] {
        pt::NetworkInformationBackend::hold();
        pt::refuseNetworkModule();
    });
    StartupFailure::Options failure;
    failure.exitAfterSeconds = options.exitAfterSeconds;
    failure.beforeExit = [&options] {
        if (!options.screenshot.isEmpty())
            writeScreenshot(options.screenshot);
        pt::Logging::flush();
        pt::Application::shared().resetForTests();
    };
    if (!delegate.applicationDidFinishLaunchingWithOptions()) {
        // Start-up stopped before anything could read the database: no termination wait
        // either, only the message.
        QObject::disconnect(&application, nullptr, &delegate, nullptr);
        pt::refuseNetworkModule();
        // No screen reads the appearance now: the font registration ends here, not with Qt.
        BrandService::waitForBundleFonts();
        // The next start reads the whole file again, as after a crash.
        instance->endAsUnclean();
        return StartupFailure::show(delegate.startupFailure(), failure);
    }
    // A damaged page met later ends the run as a failed open does: the message, status 1, and
    // no termination wait, whose downloads would be written to the file.
    QObject::connect(&delegate, &AppDelegate::databaseDamaged, &app,
                     [&application, &delegate, &failure, &instance](const QString &reason) {
                         // Nor is it a clean end: the next start reads every page first.
                         instance->endAsUnclean();
                         QObject::disconnect(&application, nullptr, &delegate, nullptr);
                         QObject::disconnect(&delegate, &AppDelegate::terminationFinished,
                                             nullptr, nullptr);
                         pt::NetworkInformationBackend::hold();
                         pt::refuseNetworkModule();
                         StorageService::close();
                         StartupFailure::present(reason, failure);
                     });
    for (const QString &identifier : pendingSessions) {
        delegate.applicationHandleEventsForBackgroundURLSessionCompletionHandler(identifier, [identifier] {
            pt::SystemLog::write(QStringLiteral("Background session events handled: ") + identifier);
        });
    }
    application.setRootViewController(MainInterface::instantiate());
    application.applyScreenSize();
    application.keyWindow()->show();

    if (options.url.isValid())
        QTimer::singleShot(0, &delegate, [&delegate, url = options.url] { delegate.applicationOpenURL(url); });
    // What the first screen does not need waits for its first frame; so does the delay to
    // exit, so that "--exit-after 0" ends the run as soon as the first screen is shown.
    pt::whenFirstFrameShown(application.keyWindow(), [&application, &options] {
        // Asked off the main thread, so the sign-in screen finds the answer waiting.
        pt::MailComposer::checkMailAvailability();
        if (options.exitAfterSeconds) {
            QTimer::singleShot(std::chrono::milliseconds(qint64(*options.exitAfterSeconds * 1000)),
                               &application, [&application] { application.terminate(); });
        }
        // The network a turn later, so that an exit due now comes first and opens nothing.
        QTimer::singleShot(0, &application, [] {
            pt::releaseNetworkModule();
            pt::NetworkInformationBackend::release();
        });
    });
    const int code = app.exec();
    pt::refuseNetworkModule();
    // Task handlers run on a worker of their own: the one still running returns before the
    // services it uses go with the process's statics.
    pt::TaskQueue::stopAll();
    // The queues' workers end side by side now, not one after another as their owners go.
    pt::DispatchQueue::finishAllWorkers();
    return code;
}
