// routine-screens --screen pager|guide|unlock --out FILE [--class ID] [--routine-index N]
//     [--guide ID] [--program ID] [--guest] [--size WxH@SCALE] [--settle SECONDS]
//
// Runs the application's start-up against an in-process fake brand server with the demo
// catalogue in a fresh data folder, signs the demo member in (unless --guest), syncs the
// programs, the class and its music, then pushes the screen onto the application's
// navigation controller and writes the window as a PNG once it has settled.
#include "App/AppDelegate.h"
#include "App/ServiceRegistration.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Bundle.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Services/Account/AccountService.h"
#include "Services/Playlist/PlaylistService.h"
#include "Services/Program/ProgramService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseController.h"
#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"
#include "Templates/Essentials/View/Unlock/EssentialsUnlockViewController.h"
#include "View/Launch/PulsetideNavigationController.h"
#include "tools/brand-server/BrandServer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QString DemoEmail = QStringLiteral("demo@pulsetide.test");
const QString DemoPassword = QStringLiteral("pulsetide-demo");

// Runs the event loop until the promise settles or the timeout passes. It returns true only when
// the promise was fulfilled, so a rejection and a timeout both give false.
template <typename T> bool wait(const pt::Promise<T> &promise, int timeoutMs = 20000)
{
    bool done = false;
    bool fulfilled = false;
    // finally runs on either outcome, so a rejection ends the loop early instead of spinning until
    // the deadline.
    promise.then([&fulfilled](auto &&...) { fulfilled = true; }).finally([&done] { done = true; });
    QDeadlineTimer deadline(timeoutMs);
    // Each pass blocks for at most 20 ms, so the deadline is checked at least that often.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return fulfilled;
}

void settle(double seconds)
{
    // Unlike wait, this always runs for the whole time: 2 seconds by default means about 100
    // passes of up to 20 ms each.
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Copies recursively and stops at the first entry that fails. QFile::copy refuses to overwrite an
// existing file, so the target is expected to be empty, as a fresh temporary folder is.
bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyTree(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The demo bundle pointed at the server.
bool prepareBundle(const QString &dir, quint16 port)
{
    if (!copyTree(QStringLiteral(PT_SOURCE_BUNDLE_DIR), dir))
        return false;
    // Truncate replaces the endpoints file just copied from the source bundle, so only the local
    // server entry below remains.
    QFile endpoints(QDir(dir).filePath(QStringLiteral("endpoints.json")));
    if (!endpoints.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The endpoint is plain HTTP on the in-process server's port, which is why the server has to
    // be started before the bundle is prepared.
    endpoints.write(QStringLiteral("{\"endpoints\": {\"local\": {\"host\": \"127.0.0.1:%1\", "
                                   "\"secure\": false}}}")
                        .arg(port)
                        .toUtf8());
    return true;
}

std::unique_ptr<pt::ViewController> makeScreen(const QCommandLineParser &parser)
{
    const QString screen = parser.value(QStringLiteral("screen"));
    // Guide and unlock screens take their identifiers exactly as given. Only the pager is checked
    // against synced data.
    if (screen == QLatin1String("guide")) {
        auto guide = std::make_unique<EssentialsGuideViewController>();
        guide->setGuideIdentifier(parser.value(QStringLiteral("guide")));
        return guide;
    }
    if (screen == QLatin1String("unlock")) {
        auto unlock = std::make_unique<EssentialsUnlockViewController>();
        unlock->setProgramIdentifier(parser.value(QStringLiteral("program")));
        return unlock;
    }
    const QString classId = parser.value(QStringLiteral("class"));
    const EssentialsClassPtr record = EssentialsClassService::shared().classWithIdentifier(classId);
    // A non-numeric index parses as 0, so the pager opens on the first routine.
    const qsizetype index = parser.value(QStringLiteral("routine-index")).toInt();
    // Fails when the class record is missing or has too few routines. With --guest, main does not
    // sync the class detail before this runs.
    if (!record || index >= record->routines().size()) {
        std::fprintf(stderr, "routine-screens: class %s has no routine %lld\n", qPrintable(classId),
                     static_cast<long long>(index));
        return nullptr;
    }
    auto pager = std::make_unique<EssentialsExerciseController>();
    pager->setClassIdentifier(classId);
    pager->setRoutineIdentifier(record->routines().at(index)->identifier());
    return pager;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Set before the application's paths and services are used, so start-up reads it under this
    // name.
    QCoreApplication::setApplicationName(QStringLiteral("pulsetide"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("screen"), QStringLiteral("pager, guide or unlock."),
         QStringLiteral("NAME")},
        {QStringLiteral("out"), QStringLiteral("PNG to write."), QStringLiteral("FILE")},
        {QStringLiteral("class"), QStringLiteral("Class to sync (and page through)."),
         QStringLiteral("ID"), QStringLiteral("1")},
        {QStringLiteral("routine-index"), QStringLiteral("Routine to open the pager on."),
         QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("guide"), QStringLiteral("Guide identifier."), QStringLiteral("ID"),
         QStringLiteral("class_1")},
        {QStringLiteral("program"), QStringLiteral("Program identifier."), QStringLiteral("ID"),
         QStringLiteral("11")},
        {QStringLiteral("guest"), QStringLiteral("Do not sign the demo member in.")},
        {QStringLiteral("size"), QStringLiteral("Screen as WxH@SCALE."), QStringLiteral("SIZE"),
         QStringLiteral("320x568@2")},
        {QStringLiteral("settle"), QStringLiteral("Seconds to let the screen settle."),
         QStringLiteral("S"), QStringLiteral("2")},
    });
    parser.process(app);
    if (!parser.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "routine-screens: --out is required\n");
        return 2;
    }

    pt::brandserver::BrandServer server;
    QTemporaryDir home;
    QTemporaryDir bundle;
    // Short-circuit order matters: the bundle's endpoint needs the port of a server that has
    // already started.
    if (!server.start() || !home.isValid() || !prepareBundle(bundle.path(), server.port())) {
        std::fprintf(stderr, "routine-screens: could not prepare the server or the bundle\n");
        return 1;
    }
    // Home, bundle root and screen size are set before services register and the delegate
    // launches, so start-up runs against the fresh temporary folders rather than a real data
    // folder.
    pt::AppPaths::setHome(home.path());
    pt::AppPaths::ensureDirectory(pt::AppPaths::home());
    pt::Bundle::main().setRoot(bundle.path());
    pt::Screen::main().setFromText(parser.value(QStringLiteral("size")));

    ServiceRegistration::registerAll();
    auto &application = pt::Application::shared();
    AppDelegate delegate;
    delegate.attach(application);
    delegate.applicationDidFinishLaunchingWithOptions();

    const AccountService accounts;
    // Sign-in and the subscription fetch must both be fulfilled. A failure or a 20-second timeout
    // in either one ends the run with status 1.
    if (!parser.isSet(QStringLiteral("guest")) &&
        (!wait(accounts.authenticateWithCleartextPassword(DemoEmail, DemoPassword)) ||
         !wait(accounts.subscription()))) {
        std::fprintf(stderr, "routine-screens: the demo member could not sign in\n");
        return 1;
    }
    // The program sync result is ignored; a failed sync still goes on to draw the screen.
    wait(ProgramService().syncPrograms());
    const QString classId = parser.value(QStringLiteral("class"));
    if (!parser.isSet(QStringLiteral("guest"))) {
        wait(EssentialsSyncService::shared().syncClassDetailForIdentifier(classId));
        // The music, so that the pager's play button shows.
        const EssentialsClassPtr record =
            EssentialsClassService::shared().classWithIdentifier(classId);
        // The record is checked because the class detail sync above may have failed without
        // stopping the run.
        if (record && !record->playlistIdentifier().isEmpty()) {
            // This sync is not awaited through a promise. Instead the loop below polls until the
            // playlist no longer needs syncing, or 20 seconds pass with events processed every 50
            // ms.
            PlaylistService::shared().syncPlaylistWithIdentifier(record->playlistIdentifier());
            QDeadlineTimer deadline(20000);
            while (PlaylistService::shared().syncRequiredForPlaylistWithIdentifier(
                       record->playlistIdentifier()) &&
                   !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

    // Built only after the syncs, because the pager looks up the class record and its routines.
    std::unique_ptr<pt::ViewController> screen = makeScreen(parser);
    if (!screen)
        return 1;
    // Below the screen a plain one, as the class detail screen would be, for the back button.
    auto *navigation = new PulsetideNavigationController(new pt::ViewController);
    application.setRootViewController(navigation);
    // Applied before the window is shown, so the first layout already uses the --size dimensions.
    application.applyScreenSize();
    application.keyWindow()->show();
    // Pushed without animation, so the settle time is spent on content loading rather than a
    // transition.
    navigation->pushViewController(std::move(screen), false);
    settle(parser.value(QStringLiteral("settle")).toDouble());

    const QString out = parser.value(QStringLiteral("out"));
    // The PNG is written in the format named by its FILE argument's PNG type, whatever extension
    // --out has.
    const bool written = application.keyWindow()->grab().save(out, "PNG");
    if (!written)
        std::fprintf(stderr, "routine-screens: could not write %s\n", qPrintable(out));
    // The application is reset while the temporary home and bundle still exist; they are removed
    // when main returns.
    application.resetForTests();
    return written ? 0 : 1;
}
