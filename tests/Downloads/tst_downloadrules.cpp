/*
 * Unit tests for the download rules: file names derived from URLs, summing per-file progress into
 * one playlist fraction, how `DownloadTables` updates progress on write, resume and finish
 * reports, hiding failed downloads, and storing the cellular-download option with its change
 * notice. Each `_data` function feeds rows to the test slot of the same name, read back with
 * `QFETCH` and `QTEST`. Table tests build a fresh `DownloadTables` and pair each progress entry
 * with a `Download` record whose catalogued byte count stands in when a server sends no length.
 * `init` gives every test function a new `TempHome`, and the disk-fault test swaps it for one on a
 * small disk.
 */
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Services/Download/DownloadFiles.h"
#include "Services/Download/DownloadTables.h"
#include "Services/Download/UserConfigService.h"
#include "Support/DiskFaults.h"
#include "Support/TestSupport.h"

#include <QCryptographicHash>

using namespace pt;

namespace {

// Lowercase hex of the SHA-256 digest, always 64 characters, which is the shape the file-name
// regex checks.
QString sha256Hex(const QByteArray &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// Builds a progress entry with only its identifier and byte counts set; a total of -1 means the
// server sent no length.
DownloadProgress entry(const QString &identifier, qint64 received, qint64 expected)
{
    DownloadProgress progress;
    progress.identifier = identifier;
    progress.receivedFileSizeBytes = received;
    progress.expectedFileSizeBytes = expected;
    return progress;
}

} // namespace

class TestDownloadRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_home.emplace(); }

    void fileNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        QTest::newRow("mp3") << "https://cdn.example.com/a/track.mp3"
                             << "mp3";
        QTest::newRow("query keeps the path's extension")
            << "https://cdn.example.com/a/track.m4a?sig=abc&exp=1"
            << "m4a";
        QTest::newRow("no extension") << "https://cdn.example.com/a/track"
                                      << "";
        QTest::newRow("dot in a folder only") << "https://cdn.example.com/a.b/track"
                                              << "";
        // Seventeen letters after the dot are refused as an extension, so the name gets none.
        QTest::newRow("too long") << "https://cdn.example.com/t.abcdefghijklmnopq"
                                  << "";
        // These three rows carry an escape that would decode to a slash, NUL or line break; each
        // must leave the name with no extension.
        QTest::newRow("encoded slash") << "https://cdn.example.com/t.a%2Fb"
                                       << "";
        QTest::newRow("encoded NUL") << "https://cdn.example.com/t.mp%003"
                                     << "";
        QTest::newRow("encoded line break") << "https://cdn.example.com/t.mp%0A3"
                                            << "";
    }
    void fileNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        const QUrl parsed(url);
        // The hash covers the fully encoded form, query included. With no extension the name still
        // ends in a dot, so the expected value is the 64 hex digits followed by a lone ".".
        const QString expected =
            sha256Hex(parsed.toString(QUrl::FullyEncoded).toUtf8()) + "." + extension;
        QCOMPARE(DownloadFiles::fileNameForUrl(parsed), expected);
        QVERIFY(
            DownloadFiles::fileNameForUrl(parsed).contains(QRegularExpression("^[0-9a-f]{64}\\.")));
    }

    // The fraction (compared loosely by QTEST, as floats are) and whether it is below 1, which
    // is compared exactly: the class detail screen takes exactly 1 as "every file is in".
    void progressSums_data()
    {
        QTest::addColumn<QList<DownloadProgress>>("entries");
        QTest::addColumn<QList<qint64>>("catalogued"); // each entry's download size; 0: none
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<float>("fraction");
        QTest::addColumn<bool>("belowOne");
        const QList<DownloadProgress> two{entry("a", 100, 400), entry("b", 300, 600)};
        const QList<qint64> none{0, 0};
        // Received 100 + 300 = 400 over expected 400 + 600 = 1000 gives 0.4.
        QTest::newRow("two entries")
            << two << none << QStringList{"a", "b"} << qint64(1000) << qint64(400) << 0.4f << true;
        // Only "a" is known: 100 / 400 = 0.25.
        QTest::newRow("unknown names add nothing")
            << two << none << QStringList{"a", "x"} << qint64(400) << qint64(100) << 0.25f << true;
        // Nothing asked sums to 0 / 0, which must come out as 0 rather than NaN.
        QTest::newRow("empty list")
            << two << none << QStringList{} << qint64(0) << qint64(0) << 0.0f << true;
        // A 32-bit float rounds this quotient up to 1.
        QTest::newRow("one byte short of 100 MB")
            << QList<DownloadProgress>{entry("a", 99'999'999, 100'000'000)} << QList<qint64>{0}
            << QStringList{"a"} << qint64(100'000'000) << qint64(99'999'999) << 1.0f << true;
        // Only when every byte is in may the fraction be exactly 1; the row just above needs a
        // float strictly below 1 even though 99,999,999 / 100,000,000 rounds to 1.
        QTest::newRow("every byte in")
            << QList<DownloadProgress>{entry("a", 100'000'000, 100'000'000)} << QList<qint64>{0}
            << QStringList{"a"} << qint64(100'000'000) << qint64(100'000'000) << 1.0f << false;
        // Received bytes are clamped to the total: 500 over 400 counts as 400 of 400.
        QTest::newRow("more bytes than the total")
            << QList<DownloadProgress>{entry("a", 500, 400)} << QList<qint64>{0} << QStringList{"a"}
            << qint64(400) << qint64(400) << 1.0f << false;
        // A total of -1 counted into the sums made the fraction run past 1.
        QTest::newRow("no length sent, no size catalogued")
            << QList<DownloadProgress>{entry("a", 50, -1)} << QList<qint64>{0} << QStringList{"a"}
            << qint64(0) << qint64(0) << 0.0f << true;
        // With no length sent, the catalogued 200 bytes become the total: 50 / 200 = 0.25.
        QTest::newRow("no length sent, size catalogued")
            << QList<DownloadProgress>{entry("a", 50, -1)} << QList<qint64>{200} << QStringList{"a"}
            << qint64(200) << qint64(50) << 0.25f << true;
        // Received 500 overtakes the catalogued 200 and becomes the total, yet the unfinished file
        // keeps the fraction below 1.
        QTest::newRow("no length sent, more than catalogued")
            << QList<DownloadProgress>{entry("a", 500, -1)} << QList<qint64>{200}
            << QStringList{"a"} << qint64(500) << qint64(500) << 1.0f << true;
        // Leaving the file without a length out of the sum made it exactly 1.
        QTest::newRow("no length beside a finished one")
            << QList<DownloadProgress>{entry("a", 100, -1), entry("b", 400, 400)} << none
            << QStringList{"a", "b"} << qint64(400) << qint64(400) << 1.0f << true;
    }

    // One file of a playlist comes without a length: the sum weighs it by the catalogue's
    // size, stays below 1 while it comes, and reaches exactly 1 once both are in place.
    void unknownTotalsCountOnceFinished()
    {
        DownloadTables tables;
        tables.insertProgress(entry("known", 0, 400));
        tables.insertProgress(entry("unknown", 0, 300));
        auto known = std::make_shared<Download>();
        known->setIdentifier("known");
        known->setBytes(400);
        auto unknown = std::make_shared<Download>();
        unknown->setIdentifier("unknown");
        unknown->setBytes(300);
        tables.insertDownload(known);
        tables.insertDownload(unknown);
        const QStringList playlist{"known", "unknown"};

        // The unknown file's total is -1, so its catalogued 300 bytes weigh it in the sum.
        tables.recordWrite("unknown", unknown, 200, -1);
        tables.recordWrite("known", known, 100, 400);
        // Received 200 + 100 over expected 300 + 400.
        QCOMPARE(tables.sumOfProgress(playlist).downloadProgress, 300.0f / 700.0f);
        tables.recordWrite("unknown", unknown, 900, -1);
        tables.recordWrite("known", known, 400, 400);
        // The unknown file has received 900, more than its catalogued 300, so 900 becomes its
        // total: 900 + 400 = 1300. It is unfinished, so the fraction stays below 1.
        QVERIFY(tables.sumOfProgress(playlist).downloadProgress < 1.0f);
        QCOMPARE(tables.sumOfProgress(playlist).expectedFileSizeBytes, 1300);

        // Finishing fixes the entry's total at its received bytes, which makes its fraction
        // exactly 1.
        tables.recordFinished("unknown");
        const DownloadProgress finished = *tables.progress("unknown");
        QCOMPARE(finished.expectedFileSizeBytes, 900);
        QCOMPARE(finished.receivedFileSizeBytes, 900);
        QCOMPARE(finished.downloadProgress, 1.0f);
        const DownloadProgress sum = tables.sumOfProgress(playlist);
        QCOMPARE(sum.expectedFileSizeBytes, 1300);
        QCOMPARE(sum.receivedFileSizeBytes, 1300);
        QVERIFY(sum.downloadProgress == 1.0f);
        tables.recordFinished("never started"); // no entry: nothing made up
        QVERIFY(!tables.progress("never started"));
    }
    void progressSums()
    {
        QFETCH(QList<DownloadProgress>, entries);
        QFETCH(QList<qint64>, catalogued);
        QFETCH(QStringList, asked);
        QFETCH(bool, belowOne);
        DownloadTables tables;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            tables.insertProgress(entries.at(i));
            auto download = std::make_shared<Download>();
            download->setIdentifier(entries.at(i).identifier);
            download->setBytes(quint64(catalogued.at(i)));
            tables.insertDownload(download);
        }
        const DownloadProgress sum = tables.sumOfProgress(asked);
        QTEST(sum.expectedFileSizeBytes, "expected");
        QTEST(sum.receivedFileSizeBytes, "received");
        QTEST(sum.downloadProgress, "fraction");
        // Checked exactly because the loose float comparison above cannot tell a value just below
        // 1 from 1.
        QCOMPARE(sum.downloadProgress < 1.0f, belowOne);
        // Every row must stay within 0 to 1, including rows with more bytes than the total.
        QVERIFY(sum.downloadProgress >= 0.0f && sum.downloadProgress <= 1.0f);
        // A sum belongs to no single file, so it carries no identifier.
        QVERIFY(sum.identifier.isEmpty());
    }

    void writeReportsTakeTheNewTotal()
    {
        DownloadTables tables;
        tables.insertProgress(entry("a", 0, 400));
        auto download = std::make_shared<Download>();
        download->setIdentifier("a");
        // An unchanged total reports nothing.
        QCOMPARE(tables.recordWrite("a", download, 100, 400), std::nullopt);
        // A changed total hands back the previous one (400); the entry then holds 200 of 800,
        // giving 0.25.
        QCOMPARE(tables.recordWrite("a", download, 200, 800), std::optional<qint64>(400));
        QCOMPARE(tables.progress("a")->expectedFileSizeBytes, 800);
        QCOMPARE(tables.progress("a")->downloadProgress, 0.25f);
        // A report for a task without a record still gets an entry under its file name.
        tables.recordWrite("b", nullptr, 10, 20);
        // Task "b" has no `Download` record (nullptr), yet the write still creates its progress
        // entry.
        QCOMPARE(tables.progress("b")->receivedFileSizeBytes, 10);
        // A resume report never creates one.
        QCOMPARE(tables.recordResume("c", 5, 10), std::nullopt);
        // A resume for an unknown identifier returns nullopt and leaves no entry.
        QVERIFY(!tables.progress("c"));
    }

    void failedDownloadsOnlyWhenAsked()
    {
        DownloadTables tables;
        auto failed = std::make_shared<Download>();
        failed->setIdentifier("f");
        failed->setError(true);
        failed->setSession("ForegroundWifi");
        tables.insertDownload(failed);
        // A failed download is hidden unless the second argument asks for failures.
        QVERIFY(!tables.download("f", false));
        QCOMPARE(tables.download("f", true), failed);
        // Counting by session takes in the failed record too.
        QCOMPARE(tables.countInSessions({"ForegroundWifi"}), 1);
    }

    void cellularOptionPostsOnlyOnRealChanges_data()
    {
        QTest::addColumn<QList<bool>>("writes");
        QTest::addColumn<int>("notices");
        // An unset option reads as off, so writing false changes nothing and posts nothing.
        QTest::newRow("unset to off") << QList<bool>{false} << 0;
        QTest::newRow("on") << QList<bool>{true} << 1;
        QTest::newRow("on twice") << QList<bool>{true, true} << 1;
        QTest::newRow("on, off, off") << QList<bool>{true, false, false} << 2;
    }
    void cellularOptionPostsOnlyOnRealChanges()
    {
        QFETCH(QList<bool>, writes);
        int notices = 0;
        auto observer = NotificationCenter::defaultCenter().addObserver(
            "com.pulsetide.UserConfigService.user_config_changed",
            [&notices](const Notification &) { ++notices; });
        for (const bool value : writes) {
            UserConfigService::setAllowCellularDownloads(value);
            // Each write is read back from the defaults under the stored key.
            QCOMPARE(UserDefaults::standard().boolValue("v1_allowCellularDownloads"), value);
        }
        QTEST(notices, "notices");
        // The last write is the value the service reports.
        QCOMPARE(UserConfigService::allowCellularDownloads(), writes.last());
    }

    // The disk refuses the write: the option keeps its value and nobody hears of a change.
    void cellularOptionThatCannotBeStoredStaysAndPostsNothing()
    {
        m_home.reset();
        // The home is rebuilt on a 1 MiB disk; the test is skipped when that disk cannot be
        // mounted.
        m_home.emplace(1024 * 1024);
        if (!m_home->disk()->isMounted())
            QSKIP(qPrintable(m_home->disk()->whyNot()));
        // Set to on before the observer is added, so this change's notice is not counted.
        QVERIFY(UserConfigService::setAllowCellularDownloads(true));
        int notices = 0;
        auto observer = NotificationCenter::defaultCenter().addObserver(
            UserConfigService::UserConfigChangedNotification,
            [&notices](const Notification &) { ++notices; });
        // With the disk full, the next write cannot be stored.
        QVERIFY(m_home->disk()->fill());

        // The failed store reports false, the option stays on, and no notice goes out.
        QVERIFY(!UserConfigService::setAllowCellularDownloads(false));
        QVERIFY(UserConfigService::allowCellularDownloads());
        QCOMPARE(notices, 0);

        // Once there is room, the same write succeeds and posts exactly one notice.
        m_home->disk()->makeRoom();
        QVERIFY(UserConfigService::setAllowCellularDownloads(false));
        QCOMPARE(notices, 1);
    }

    void optionsReadNoWhenUnset()
    {
        QVERIFY(!UserConfigService::allowCellularDownloads());
        QVERIFY(!UserConfigService::autoDownloadMusic());
        // Writing the raw key directly, bypassing the service setter, is enough for the getter to
        // read it as on.
        UserDefaults::standard().setValue("v1_autoMusicDownload", true);
        QVERIFY(UserConfigService::autoDownloadMusic());
    }

private:
    // Replaced in `init` before every test function, so each runs in a fresh home.
    std::optional<test::TempHome> m_home;
};

// Runs every private slot of the class under a `QCoreApplication`, with no GUI.
QTEST_GUILESS_MAIN(TestDownloadRules)
#include "tst_downloadrules.moc"
