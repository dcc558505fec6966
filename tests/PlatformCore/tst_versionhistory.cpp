/*
 * Tests VersionHistory, which reads the current version and build from the main Bundle's info
 * values. trackLaunch records them in two lists of distinct values, kept in first-seen order and
 * stored in UserDefaults under versionsKey and buildsKey. Each test uses its own TempHome, so the
 * history starts empty, and setInfoValue stands in for launches of different builds. cleanup
 * points the bundle back at the source bundle directory so changed info values don't reach later
 * tests.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/VersionHistory.h"
#include "Support/TestSupport.h"

using namespace pt;

namespace {
// Info key that currentVersion is expected to read, e.g. "1.0".
const QString kVersionKey = QStringLiteral("CFBundleShortVersionString");
// Info key that currentBuild is expected to read, e.g. "1".
const QString kBuildKey = QStringLiteral("CFBundleVersion");
} // namespace

class TestVersionHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        Bundle::main().setRoot(test::sourceBundleDir()); // restores the shipped Info.json
    }

    void readsTheBundle()
    {
        test::TempHome home;
        // Set here too, so the check doesn't depend on what ran before this test.
        Bundle::main().setRoot(test::sourceBundleDir());
        QCOMPARE(VersionHistory::currentVersion(), QStringLiteral("1.0"));
        QCOMPARE(VersionHistory::currentBuild(), QStringLiteral("1"));
        // A fresh home holds no history until a launch is tracked.
        QVERIFY(VersionHistory::versionHistory().isEmpty());
        VersionHistory::trackLaunch();
        QCOMPARE(VersionHistory::versionHistory(), QStringList{"1.0"});
        QCOMPARE(VersionHistory::buildHistory(), QStringList{"1"});
    }

    // Launches as (version, build) pairs; the lists keep distinct values in first-seen order.
    // Start-up records its launch on a worker: the lists read afterwards wait for that write.
    void recordsDistinctValuesInOrder_data()
    {
        QTest::addColumn<QStringList>("launches");
        QTest::addColumn<bool>("inBackground");
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QStringList>("builds");
        QTest::newRow("same launch twice")
            << QStringList{"1.0/1", "1.0/1"} << false << QStringList{"1.0"} << QStringList{"1"};
        QTest::newRow("upgrade") << QStringList{"1.0/1", "1.1/2"} << false
                                 << QStringList{"1.0", "1.1"} << QStringList{"1", "2"};
        // One version, two builds: versions keep "1.0" once, builds gain "2".
        QTest::newRow("rebuild of one version") << QStringList{"1.0/1", "1.0/2"} << false
                                                << QStringList{"1.0"} << QStringList{"1", "2"};
        // The third launch, 1.1/2, is already present, so it is neither appended again nor moved:
        // versions stay ["1.1", "1.0"].
        QTest::newRow("downgrade keeps first-seen order")
            << QStringList{"1.1/2", "1.0/1", "1.1/2"} << false << QStringList{"1.1", "1.0"}
            << QStringList{"2", "1"};
        QTest::newRow("upgrade, recorded in the background")
            << QStringList{"1.0/1", "1.1/2"} << true << QStringList{"1.0", "1.1"}
            << QStringList{"1", "2"};
        QTest::newRow("same launch twice, recorded in the background")
            << QStringList{"1.0/1", "1.0/1"} << true << QStringList{"1.0"} << QStringList{"1"};
    }
    void recordsDistinctValuesInOrder()
    {
        QFETCH(QStringList, launches);
        QFETCH(bool, inBackground);
        QFETCH(QStringList, versions);
        QFETCH(QStringList, builds);
        test::TempHome home;
        for (const QString &launch : launches) {
            // "1.1/2" splits into version "1.1" at index 0 and build "2" at index 1.
            const QStringList parts = launch.split(QLatin1Char('/'));
            Bundle::main().setInfoValue(kVersionKey, parts.at(0));
            Bundle::main().setInfoValue(kBuildKey, parts.at(1));
            if (inBackground)
                VersionHistory::trackLaunchInBackground();
            else
                VersionHistory::trackLaunch();
        }
        // Read straight after background tracking, so these calls must see the lists the worker
        // wrote.
        QCOMPARE(VersionHistory::versionHistory(), versions);
        QCOMPARE(VersionHistory::buildHistory(), builds);
        // Kept in the user defaults, both lists, so the next run finds them.
        const UserDefaults reader;
        // A fresh UserDefaults reads the file, proving both lists were written to disk.
        QCOMPARE(reader.stringList(VersionHistory::versionsKey), versions);
        QCOMPARE(reader.stringList(VersionHistory::buildsKey), builds);
    }
};

QTEST_GUILESS_MAIN(TestVersionHistory)
#include "tst_versionhistory.moc"
