/*
 * Drives AppDelegate through start-up, remote controls, link opening, backgrounding and
 * termination, and checks the order of what happens by reading one shared trace. The brand and
 * download classes installed through AppServices add a line to g_trace for each call, and the
 * system log capture adds its lines there too, so the expected lists mix both. Each test gets a
 * fresh temporary home holding a bundle from writeBundle, whose Info.json and config.json set the
 * version, build type, keys and settings. init resets the shared singletons before installing the
 * recorders, and cleanup closes storage and points the bundle back at the sources.
 */
#include "App/AppDelegate.h"
#include "App/AppDelegateHelper.h"
#include "App/OutsideClients.h"
#include "App/SharedData.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Logging.h"
#include "Platform/Media/RemoteControlCenter.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Services/Config/ConfigService.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QRectF>
#include <QSignalSpy>

namespace {

// A plain global, so that the recorders and the log-capture lambda, which captures nothing, can
// all append to it; init clears it, and the termination tests clear it again so that only the
// steps under test are compared.
QStringList g_trace; // what start-up and the life cycle did, in order

// Records each BrandSetup call; startUpRunsItsStepsInOrder expects loadConfig, then the layer with
// the configuration already loaded, then applyBrand.
class RecordingBrand : public BrandSetup
{
public:
    void loadConfig() override { g_trace << QStringLiteral("brand.loadConfig"); }
    BrandConfigLayer brandLayer() const override
    {
        // The configuration must already be loaded when the brand is merged over it.
        g_trace << (ConfigService::shared().config() ? QStringLiteral("brand.layer(config loaded)")
                                                     : QStringLiteral("brand.layer(no config)"));
        BrandConfigLayer layer;
        layer.mobileCustomerId =
            QStringLiteral("pulsetidedemo"); // the scheme "pulsetidedemo-debug"
        return layer;
    }
    void applyBrand() override { g_trace << QStringLiteral("brand.applyBrand"); }
};

// Records each DownloadLifecycle call, and can hold back the termination completion so that the
// delegate's wait runs out.
class RecordingDownloads : public DownloadLifecycle
{
public:
    // True: the completion runs inside willTerminateCompletion, so termination ends at once;
    // false: it is kept in heldCompletion.
    bool completeTermination = true;
    // Called by terminationExpiresOnceAndALateCompletionDoesNothing after expiry, to show that a
    // late completion emits nothing more.
    std::function<void()> heldCompletion;

    void didFinishLaunching() override { g_trace << QStringLiteral("downloads.didFinishLaunching"); }
    void didEnterBackground() override { g_trace << QStringLiteral("downloads.didEnterBackground"); }
    void didEnterForeground() override
    {
        // Reads the reset flag at the moment downloads are told, so "flag set" in the trace shows
        // that the delegate stored it before this call.
        const bool flagSet = SharedData::shared().contains(SharedData::ResetPasswordBackgroundLaunchKey);
        g_trace << QStringLiteral("downloads.didEnterForeground(flag %1)").arg(flagSet ? "set" : "unset");
    }
    void willTerminateCompletion(std::function<void()> completion) override
    {
        g_trace << QStringLiteral("downloads.willTerminate");
        if (completeTermination)
            completion();
        else
            heldCompletion = std::move(completion);
    }
    void terminationWaitExpired() override
    {
        // Notes whether the store is still open when the wait expires; the test expects "open", so
        // the delegate must call this before closing the database.
        g_trace << QStringLiteral("downloads.terminationWaitExpired(database %1)")
                       .arg(pt::RecordStore::isOpen() ? "open" : "closed");
    }
};

// Keeps events in arrival order, so the test can compare the whole list.
class RecordingRemoteControls : public RemoteControlReceiver
{
public:
    void remoteControlReceivedWithEvent(const RemoteControlEvent &event) override
    {
        received.append(event);
    }
    QList<pt::RemoteControlEvent> received;
};

// A bundle whose configuration holds the given keys and settings.
void writeBundle(const QString &dir, const QString &keysJson, const QString &settingsJson)
{
    QDir().mkpath(dir);
    // QVERIFY returns from this lambda only, so a failed open records a failure, skips that file
    // and lets writeBundle go on.
    const auto write = [&dir](const QString &name, const QString &text) {
        QFile f(QDir(dir).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    // Gives the "Version: 2.3, Build: 45" log line the start-up test expects; the debug build type
    // goes with the "-debug" scheme that onlyResetLinksAreHandedOn accepts.
    write(QStringLiteral("Info.json"),
          QStringLiteral("{\"PT_BUILD_TYPE\": \"debug\", \"CFBundleShortVersionString\": \"2.3\", "
                         "\"CFBundleVersion\": \"45\"}"));
    // The keys and settings are inserted as raw JSON text, so callers must pass valid objects;
    // "{}" means no keys. The two-argument arg fills %1 and %2 in one pass, so a '%' inside the
    // keys text is not substituted again.
    write(QStringLiteral("config.json"),
          QStringLiteral("{\"development\": true, \"endpoint\": \"local\", \"keys\": %1, "
                         "\"features\": {}, \"settings\": %2}")
              .arg(keysJson, settingsJson));
    // Defines the "local" endpoint that config.json selects.
    write(QStringLiteral("endpoints.json"),
          QStringLiteral("{\"endpoints\": {\"local\": {\"host\": \"127.0.0.1:9\", \"secure\": false}}}"));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        g_trace.clear();
        SharedData::shared().clear();
        ConfigService::shared().reset();
        OutsideClients::resetAll();
        AppServices::resetAll();
        AppServices::setBrand(&m_brand);
        AppServices::setDownloads(&m_downloads);
        // Assigning a new value keeps the same object, so the pointer already handed to
        // AppServices stays valid, while completeTermination returns to true and heldCompletion is
        // emptied.
        m_downloads = RecordingDownloads();
        m_home = std::make_unique<pt::test::TempHome>();
        writeBundle(m_home->path() + QStringLiteral("/bundle"), QStringLiteral("{}"), QStringLiteral("{}"));
        pt::Bundle::main().setRoot(m_home->path() + QStringLiteral("/bundle"));
        // This is why the log lines "Version: …", "DB path: …" and "Ready to terminate" appear
        // among the recorder lines.
        pt::SystemLog::setCapture([](const QString &line) { g_trace << line; });
        // Keeps the expiry test short: with 50 ms, QTRY_COMPARE sees the expiry well within its
        // default timeout.
        BackgroundTasks::shared().setGracePeriod(std::chrono::milliseconds(50));
    }
    void cleanup()
    {
        // Closed before m_home is reset, so the database file is no longer open when its folder is
        // removed.
        StorageService::close();
        pt::SystemLog::setCapture({});
        pt::Logging::detachAllSinks();
        AppServices::resetAll();
        // Bundle::main is shared, so it is pointed back at the source bundle for code that runs
        // after this test.
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        m_home.reset();
    }

    void startUpRunsItsStepsInOrder()
    {
        // Gives the expected launch bounds of 0,0,375,667 and a launch scale of 2.0 further down.
        pt::Screen::main().setSize(QSizeF(375, 667));
        pt::Screen::main().setScale(2);
        AppDelegate delegate;
        QVERIFY(delegate.applicationDidFinishLaunchingWithOptions());

        const QString dbLine = QStringLiteral("DB path: ") + StorageService::databasePath();
        const QStringList expected{QStringLiteral("Version: 2.3, Build: 45"),
                                   QStringLiteral("brand.loadConfig"),
                                   QStringLiteral("brand.layer(config loaded)"),
                                   QStringLiteral("brand.applyBrand"), dbLine,
                                   QStringLiteral("downloads.didFinishLaunching")};
        // An exact comparison: any extra or reordered log line during start-up fails it.
        QCOMPARE(g_trace, expected);

        auto &shared = SharedData::shared();
        QCOMPARE(shared.value(SharedData::LaunchBoundsKey).toRectF(), QRectF(0, 0, 375, 667));
        QCOMPARE(shared.value(SharedData::LaunchScaleKey).toDouble(), 2.0);
        QCOMPARE(shared.value(SharedData::LaunchOrientationKey).toInt(), 1);
        QCOMPARE(shared.value(SharedData::ReachabilityKey).toInt(), 0);
        QVERIFY(pt::RecordStore::isOpen());
        QVERIFY(StorageService::databasePath().startsWith(m_home->path() + QStringLiteral("/Documents/")));
        QVERIFY(!pt::Application::shared().isIdleTimerDisabled());
        QVERIFY(delegate.isReceivingRemoteControlEvents());
        QVERIFY(delegate.isFirstResponder());
        // No keys configured: no outside client started.
        QVERIFY(!OutsideClients::crashReporter().isStarted());
        QVERIFY(!OutsideClients::analytics().isStarted());
        QVERIFY(!OutsideClients::betaDistribution().isStarted());
        // Screen::main is shared, so the size and scale set here are undone.
        pt::Screen::main().reset();
    }

    // Media keys and the desktop's player controls enter through the remote-control centre and
    // reach the player through the delegate, once start-up has begun receiving them.
    void remoteControlEventsGoThroughTheDelegate()
    {
        RecordingRemoteControls player;
        AppServices::setRemoteControls(&player);
        auto &center = pt::RemoteControlCenter::shared();
        center.reset();
        {
            AppDelegate delegate;
            // Before start-up no receiver is registered, so send reports that nothing answered.
            QVERIFY(!center.send(pt::RemoteCommand::NextTrack));
            QVERIFY(delegate.applicationDidFinishLaunchingWithOptions());
            QVERIFY(center.send(pt::RemoteCommand::NextTrack));
            // The position value 61 must reach the player unchanged along with its command.
            QVERIFY(center.send({pt::RemoteCommand::ChangePlaybackPosition, 61}));
            QCOMPARE(player.received, (QList<pt::RemoteControlEvent>{
                                          pt::RemoteCommand::NextTrack,
                                          {pt::RemoteCommand::ChangePlaybackPosition, 61}}));
        }
        // The delegate has gone: nobody answers any more.
        QVERIFY(!center.send(pt::RemoteCommand::NextTrack));
        // The send after the delegate was destroyed added nothing.
        QCOMPARE(player.received.size(), 2);
        center.reset();
    }

    void outsideClientsStartOnlyWithTheirKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("crash");
        QTest::addColumn<bool>("analytics");
        QTest::addColumn<bool>("beta");
        QTest::addColumn<qlonglong>("flushAt"); // -1: the client's own threshold
        QTest::newRow("all keys, no flush") << "{\"crash_report_key\": \"c\", \"analytics_write_key\": \"a\", \"beta_distribution_token\": \"b\"}"
                                            << "{}" << true << true << true << qlonglong(-1);
        // A flush setting of 0 leaves flushAt() empty, which maps to -1 in the comparison.
        QTest::newRow("flush 0 keeps default") << "{\"analytics_write_key\": \"a\"}" << "{\"analytics_flush_at\": 0}"
                                               << false << true << false << qlonglong(-1);
        QTest::newRow("flush 5") << "{\"analytics_write_key\": \"a\"}" << "{\"analytics_flush_at\": 5}"
                                 << false << true << false << qlonglong(5);
        // Without a write key analytics does not start, and the flush setting is not applied
        // either.
        QTest::newRow("flush without key") << "{}" << "{\"analytics_flush_at\": 5}"
                                           << false << false << false << qlonglong(-1);
    }
    void outsideClientsStartOnlyWithTheirKeys()
    {
        QFETCH(QString, keys);
        QFETCH(QString, settings);
        QFETCH(bool, crash);
        QFETCH(bool, analytics);
        QFETCH(bool, beta);
        QFETCH(qlonglong, flushAt);
        writeBundle(m_home->path() + QStringLiteral("/bundle2"), keys, settings);
        // Switched before the delegate is built, so start-up reads this bundle's keys and
        // settings.
        pt::Bundle::main().setRoot(m_home->path() + QStringLiteral("/bundle2"));
        AppDelegate delegate;
        delegate.applicationDidFinishLaunchingWithOptions();
        QCOMPARE(OutsideClients::crashReporter().isStarted(), crash);
        QCOMPARE(OutsideClients::analytics().isStarted(), analytics);
        QCOMPARE(OutsideClients::betaDistribution().isStarted(), beta);
        const auto threshold = OutsideClients::analytics().flushAt();
        // flushAt() may be empty; an empty value maps to -1, as in the data's flushAt column.
        QCOMPARE(threshold ? qlonglong(*threshold) : qlonglong(-1), flushAt);
    }

    void secondStartKeepsTheDatabase()
    {
        {
            AppDelegate first;
            first.applicationDidFinishLaunchingWithOptions();
            pt::RecordStore::inDatabase([](pt::Database &db) {
                QVERIFY(db.execute(QStringLiteral("INSERT INTO Program (identifier, ordinal, name, masterTemplate, templateKey, customerTemplateIdentifier) VALUES (?, ?, ?, ?, ?, ?)"),
                                   {QStringLiteral("7"), 0, QStringLiteral("P"), QStringLiteral("ESSENTIALS"), QStringLiteral("TEMPLATE_A"), QStringLiteral("1")}));
            });
            // Closed inside the scope, so the second start-up must open the file again; one row
            // afterwards shows that start-up keeps existing data.
            StorageService::close();
        }
        AppDelegate second;
        second.applicationDidFinishLaunchingWithOptions();
        // Stays -1 if the statement cannot be prepared or yields no row, so the comparison below
        // then fails.
        int rows = -1;
        pt::RecordStore::inDatabase([&rows](pt::Database &db) {
            auto statement = db.prepare(QStringLiteral("SELECT COUNT(*) FROM Program"));
            if (statement.isValid() && statement.step() == pt::SqlStatement::Step::Row)
                rows = statement.value(0).toInt();
        });
        QCOMPARE(rows, 1);
    }

    void foregroundSetsTheResetFlagBeforeDownloadsMove()
    {
        AppDelegate delegate;
        delegate.applicationDidEnterBackground();
        delegate.applicationWillEnterForeground();
        QCOMPARE(g_trace, (QStringList{QStringLiteral("downloads.didEnterBackground"),
                                       QStringLiteral("downloads.didEnterForeground(flag set)")}));
    }

    void onlyResetLinksAreHandedOn_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("handled");
        QTest::newRow("reset") << "pulsetidedemo-debug://reset/abc" << true;
        QTest::newRow("other host") << "pulsetidedemo-debug://open/abc" << false;
        QTest::newRow("scheme in capitals") << "PulsetideDemo-Debug://reset/abc" << true;
        // Only the configured scheme acts: any program can hand a desktop application a link.
        QTest::newRow("http") << "http://reset/abc" << false;
        QTest::newRow("https") << "https://reset/abc" << false;
        // The release scheme must not act in a debug build, just as another build type's suffix
        // must not.
        QTest::newRow("release scheme in a debug build") << "pulsetidedemo://reset/abc" << false;
        QTest::newRow("other build type") << "pulsetidedemo-staging://reset/abc" << false;
        // Shows that the whole scheme must match, not just its ending.
        QTest::newRow("scheme with a prefix") << "xpulsetidedemo-debug://reset/abc" << false;
    }
    void onlyResetLinksAreHandedOn()
    {
        QFETCH(QString, url);
        QFETCH(bool, handled);
        QList<QUrl> seen;
        AppServices::setResetLinkHandler([&seen](const QUrl &u) { seen << u; });
        AppDelegate delegate;
        delegate.applicationDidFinishLaunchingWithOptions();
        // applicationOpenURL returns false even when it hands the link on.
        QCOMPARE(delegate.applicationOpenURL(QUrl(url)), false); // NO in every case
        QCOMPARE(seen.size(), handled ? 1 : 0);
    }

    void terminationWithNothingPendingClosesAtOnce()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunchingWithOptions();
        // Drops the start-up lines, so that only what termination does is compared.
        g_trace.clear();
        QSignalSpy finished(&delegate, &AppDelegate::terminationFinished);
        delegate.applicationWillTerminate();
        // Counted without waiting, so the signal must be emitted inside applicationWillTerminate
        // when the completion runs at once.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(g_trace, (QStringList{QStringLiteral("downloads.willTerminate"), QStringLiteral("Ready to terminate")}));
        QVERIFY(!pt::RecordStore::isOpen());
        QCOMPARE(BackgroundTasks::shared().activeCount(), 0);
    }

    void terminationExpiresOnceAndALateCompletionDoesNothing()
    {
        m_downloads.completeTermination = false;
        AppDelegate delegate;
        delegate.applicationDidFinishLaunchingWithOptions();
        g_trace.clear();
        QSignalSpy finished(&delegate, &AppDelegate::terminationFinished);
        delegate.applicationWillTerminate();
        // The completion is held, so the store stays open until the grace period runs out.
        QVERIFY(pt::RecordStore::isOpen());
        // Waits for the 50 ms grace period set in init to expire.
        QTRY_COMPARE(finished.count(), 1);
        // The downloads still keep what they can, before the database goes.
        QCOMPARE(g_trace.mid(g_trace.size() - 2),
                 (QStringList{QStringLiteral("Expired termination"),
                              QStringLiteral("downloads.terminationWaitExpired(database open)")}));
        QVERIFY(!pt::RecordStore::isOpen());
        QCOMPARE(BackgroundTasks::shared().activeCount(), 0);
        // A completion arriving after expiry must neither emit the signal again nor log "Ready to
        // terminate".
        m_downloads.heldCompletion(); // the downloads finish after all
        QCOMPARE(finished.count(), 1);
        QVERIFY(!g_trace.contains(QStringLiteral("Ready to terminate")));
    }

private:
    RecordingBrand m_brand;
    RecordingDownloads m_downloads;
    std::unique_ptr<pt::test::TempHome> m_home;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
