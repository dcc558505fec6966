/*
 * Unit-tests four app-level pieces inside one process: command-line parsing into screen size,
 * scale, paths and a link; the image body limit derived from a config setting; the shared
 * key-value store; and background tasks that end either by an explicit call or when their grace
 * period runs out. The config and shared-data tests reset or clear their process-wide singleton
 * first, so state left by another test cannot leak in.
 */
#include "App/AppImageLimit.h"
#include "App/BackgroundTasks.h"
#include "App/CommandLine.h"
#include "App/SharedData.h"
#include "Platform/Core/Bundle.h"
#include "Services/Config/ConfigService.h"
#include "Support/TestSupport.h"

#include <QRectF>

class TestAppBasics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("url");
        QTest::newRow("defaults") << QStringList{} << true << QSize(320, 568) << 2.0 << QString();
        QTest::newRow("screen") << QStringList{"--screen", "375x667@3"} << true << QSize(375, 667) << 3.0 << QString();
        // With no "@n" suffix the scale falls back to 2, the same as the defaults row.
        QTest::newRow("screen without scale") << QStringList{"--screen", "414x736"} << true << QSize(414, 736) << 2.0 << QString();
        QTest::newRow("link") << QStringList{"demo-debug://reset/abc"} << true << QSize(320, 568) << 2.0 << "demo-debug://reset/abc";
        QTest::newRow("bad screen") << QStringList{"--screen", "wide"} << false << QSize() << 0.0 << QString();
        // A zero scale is refused just like an unparsable size, so a screen is WxH with an
        // optional positive scale.
        QTest::newRow("zero scale") << QStringList{"--screen", "320x568@0"} << false << QSize() << 0.0 << QString();
        QTest::newRow("missing value") << QStringList{"--home"} << false << QSize() << 0.0 << QString();
        QTest::newRow("unknown option") << QStringList{"--fast"} << false << QSize() << 0.0 << QString();
        QTest::newRow("negative exit") << QStringList{"--exit-after", "-1"} << false << QSize() << 0.0 << QString();
        // A positional argument that is not a URL makes the whole parse fail.
        QTest::newRow("not a url") << QStringList{"plain words"} << false << QSize() << 0.0 << QString();
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        // The program name goes first, as in argv, so each row lists only the real arguments.
        args.prepend(QStringLiteral("pulsetide"));
        const auto parsed = parseCommandLine(args);
        QCOMPARE(parsed.ok(), ok);
        // Failed rows carry placeholder screen, scale and url values that are never fetched or
        // compared.
        if (!ok)
            return;
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        QFETCH(QString, url);
        QCOMPARE(parsed.value().screenSize, screen);
        QCOMPARE(parsed.value().screenScale, scale);
        QCOMPARE(parsed.value().url.toString(), url);
    }

    void commandLineAllOptions()
    {
        const auto parsed = parseCommandLine({"pulsetide", "--home", "/tmp/h", "--bundle", "/tmp/b",
                                              "--exit-after", "2.5", "--screenshot", "/tmp/s.png"});
        QVERIFY(parsed.ok());
        QCOMPARE(parsed.value().home, QStringLiteral("/tmp/h"));
        QCOMPARE(parsed.value().bundle, QStringLiteral("/tmp/b"));
        // exitAfterSeconds is dereferenced and keeps the fraction, so 2.5 arrives as 2.5 seconds.
        QCOMPARE(*parsed.value().exitAfterSeconds, 2.5);
        QCOMPARE(parsed.value().screenshot, QStringLiteral("/tmp/s.png"));
    }

    void imageLimitComesFromTheSetting_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("absent: the loader's default") << QVariant() << qint64(0);
        // The setting is in megabytes: 2 becomes 2 * 1024 * 1024 = 2097152 bytes, while zero,
        // negative or non-numeric values all give 0, the loader's default.
        QTest::newRow("2 MB") << QVariant(2) << qint64(2 * 1024 * 1024);
        QTest::newRow("0: the default, never no limit") << QVariant(0) << qint64(0);
        QTest::newRow("negative") << QVariant(-5) << qint64(0);
        QTest::newRow("not a number") << QVariant(QStringLiteral("lots")) << qint64(0);
        // 2^50 megabytes times 2^20 would pass the qint64 range, so the result is capped at
        // kMaximumSettingMegabytes converted to bytes.
        QTest::newRow("past the largest: capped")
            << QVariant(qint64(1) << 50) << Config::kMaximumSettingMegabytes * 1024 * 1024;
    }
    void imageLimitComesFromTheSetting()
    {
        QFETCH(QVariant, setting);
        QFETCH(qint64, bytes);
        ConfigService::shared().reset();
        // The bundle root is set before loadConfig so the shipped config is what gets loaded.
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        ConfigService::shared().loadConfig();
        QVERIFY(ConfigService::shared().config());
        // An invalid QVariant marks the absent row, so no overlay is merged.
        if (setting.isValid()) {
            Config overlay;
            overlay.settings = QVariantMap{{QStringLiteral("image_max_body_megabytes"), setting}};
            ConfigService::shared().mergeSettingsOfConfig(overlay);
        }
        QCOMPARE(AppImageLimit::maxBodyBytes(), bytes);
        // Reset again so later tests do not inherit the merged setting.
        ConfigService::shared().reset();
    }

    void sharedDataReadsNothingForUnwrittenKeys()
    {
        auto &data = SharedData::shared();
        data.clear();
        // An unwritten key reads as an invalid QVariant, not as a default value.
        QVERIFY(!data.value(SharedData::ResetPasswordTokenKey).isValid());
        data.setValue(SharedData::LaunchBoundsKey, QRectF(0, 0, 320, 568));
        QCOMPARE(data.value(SharedData::LaunchBoundsKey).toRectF(), QRectF(0, 0, 320, 568));
        data.remove(SharedData::LaunchBoundsKey);
        QVERIFY(!data.contains(SharedData::LaunchBoundsKey));
    }

    void backgroundTaskEndsOnceWhicheverComesFirst()
    {
        auto &tasks = BackgroundTasks::shared();
        tasks.setGracePeriod(std::chrono::milliseconds(30));

        int expired = 0;
        const auto ended = tasks.begin([&] { ++expired; });
        tasks.end(ended);
        tasks.end(ended); // ending again does nothing
        // Spinning 60 ms, twice the grace period, shows the expiry handler of a task that was
        // already ended never fires.
        pt::test::spin(60);
        QCOMPARE(expired, 0);

        const auto running = tasks.begin([&] { ++expired; });
        // QTRY_COMPARE waits until the 30 ms grace period runs out and the handler fires exactly
        // once.
        QTRY_COMPARE(expired, 1);
        QVERIFY(!tasks.isActive(running)); // expiry ends the task too
        // Ending a task that has already expired changes nothing, so the active count is 0.
        tasks.end(running);
        QCOMPARE(tasks.activeCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAppBasics)
#include "tst_appbasics.moc"
