/*
 * Tests of ImageLoader against a local ImageServer; each test gets a fresh LoaderFixture in init
 * and drops it in cleanup, so server request counts and the cache folder start empty. The cases
 * follow a load through network, memory cache and disk cache, and check that bad URLs and failed
 * downloads report errors without caching. They also cover removal by key, shared downloads,
 * cancellation, loads from worker threads and completions after the loader is destroyed. Results
 * are read from Outcome records and polled with QTRY_COMPARE, because completions arrive later on
 * the main loop.
 */
#include "ImageLoader/LoaderFixture.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Net/ImageLoader/ImageDiskCache.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <latch>
#include <thread>
#include <vector>

using namespace pt;
using namespace pt::test;

namespace {

// Lowercase hex SHA-256 of the given bytes, used to predict the disk cache file name from the
// URL's encoded text.
QString sha256Hex(const QByteArray &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private:
    // Every loader uses the fixture's folder, so a loader made after another is destroyed sees the
    // same disk cache.
    std::unique_ptr<ImageLoader> makeLoader() { return m_fixture->makeLoader(); }
    static std::shared_ptr<Outcome> load(ImageLoader &loader, const QUrl &url,
                                         int priority = ImagePriority::Normal)
    {
        return LoaderFixture::load(loader, url, priority);
    }

    // Held in an optional so init can build a fresh fixture and cleanup can destroy it, taking the
    // server and temporary folder with it.
    std::optional<LoaderFixture> m_fixture;
    // Non-owning view of the fixture's server; set to null when a test destroys the server.
    ImageServer *m_server = nullptr;

private Q_SLOTS:
    void init()
    {
        m_fixture.emplace();
        m_server = m_fixture->server.get();
    }
    void cleanup() { m_fixture.reset(); }

    // One URL is loaded four times; only the first may reach the server, which the request count
    // of 1 at the end confirms.
    void networkThenMemoryThenDisk()
    {
        auto loader = makeLoader();
        const QUrl url = m_server->url(QStringLiteral("/img/first.png"));
        const QColor colour = ImageServer::colourFor(QStringLiteral("first"));

        auto first = load(*loader, url, ImagePriority::High);
        QTRY_COMPARE(first->calls, 1);
        QVERIFY(first->onMainThread);
        QVERIFY(!first->error);
        QVERIFY(first->fromNetwork);
        QCOMPARE(first->image.size(), QSize(4, 3));
        QCOMPARE(first->image.pixelColor(0, 0), colour);

        // The disk file is named by the SHA-256 of the URL's text, and nothing else is there.
        const QString name = sha256Hex(url.toEncoded());
        // Checks that the loader's own key-to-file-name mapping agrees with the hash computed
        // here.
        QCOMPARE(ImageDiskCache::fileNameForKey(ImageLoader::cacheKey(url)), name);
        const QDir cacheDir(loader->diskCacheDirectory());
        QCOMPARE(cacheDir.entryList(QDir::Files), QStringList{name});

        auto second = load(*loader, url);
        QTRY_COMPARE(second->calls, 1);
        QVERIFY(second->onMainThread);
        QVERIFY(!second->fromNetwork);
        QCOMPARE(second->image.pixelColor(0, 0), colour);

        // After the memory cache is emptied, the third load can only be served from disk, so
        // fromNetwork must stay false.
        loader->clearMemory();
        QVERIFY(!loader->cachedImage(url));
        auto third = load(*loader, url);
        QTRY_COMPARE(third->calls, 1);
        QVERIFY(!third->error);
        QVERIFY(!third->fromNetwork);
        QCOMPARE(third->image.pixelColor(0, 0), colour);
        QVERIFY(loader->cachedImage(url)); // a disk hit is kept in memory again

        // A new loader on the same folder starts with the disk cache of the old one.
        loader.reset();
        auto reopened = makeLoader();
        auto fourth = load(*reopened, url);
        QTRY_COMPARE(fourth->calls, 1);
        QVERIFY(!fourth->fromNetwork);

        QCOMPARE(m_server->requests(QStringLiteral("/img/first.png")), 1);
    }

    // Each row is a URL that must be refused: a scheme other than http or https, no scheme at all,
    // or no host.
    void onlyHttpAndHttpsAreLoaded_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/passwd"));
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/a.png"));
        QTest::newRow("data") << QUrl(QStringLiteral("data:image/png;base64,AAAA"));
        QTest::newRow("relative") << QUrl(QStringLiteral("img/a.png"));
        QTest::newRow("empty") << QUrl();
        QTest::newRow("http without host") << QUrl(QStringLiteral("http:///img/a.png"));
    }

    void onlyHttpAndHttpsAreLoaded()
    {
        QFETCH(QUrl, url);
        auto loader = makeLoader();
        auto outcome = load(*loader, url);
        QCOMPARE(outcome->calls, 0); // never inline, always on the main loop
        QTRY_COMPARE(outcome->calls, 1);
        QVERIFY(outcome->onMainThread);
        QVERIFY(outcome->image.isNull());
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->domain, QStringLiteral("image"));
        QCOMPARE(outcome->error->code, int(ImageLoader::UnsupportedUrl));
        // The cache folder may not exist yet; either way no file was written for a refused URL.
        QVERIFY(!QDir(loader->diskCacheDirectory()).exists() ||
                QDir(loader->diskCacheDirectory()).isEmpty());
    }

    // An HTTP status is reported in the http domain with the status as its code; a body that does
    // not decode is reported in the image domain.
    void failedDownloadsReportAndCacheNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::newRow("404") << QStringLiteral("/missing.png") << QStringLiteral("http") << 404;
        QTest::newRow("not an image") << QStringLiteral("/text.png") << QStringLiteral("image")
                                      << int(ImageLoader::NotAnImage);
    }

    void failedDownloadsReportAndCacheNothing()
    {
        QFETCH(QString, path);
        QFETCH(QString, domain);
        QFETCH(int, code);
        auto loader = makeLoader();
        const QUrl url = m_server->url(path);

        auto outcome = load(*loader, url);
        QTRY_COMPARE(outcome->calls, 1);
        QVERIFY(outcome->image.isNull());
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->domain, domain);
        QCOMPARE(outcome->error->code, code);
        // The message must not carry the server's host address.
        QVERIFY(!outcome->error->message.contains(QStringLiteral("127.0.0.1")));
        QVERIFY(!QFile::exists(
            QDir(loader->diskCacheDirectory())
                .filePath(ImageDiskCache::fileNameForKey(ImageLoader::cacheKey(url)))));

        // A failure is not remembered: the next load asks the server again.
        auto again = load(*loader, url);
        QTRY_COMPARE(again->calls, 1);
        QVERIFY(again->error);
        QCOMPARE(m_server->requests(path), 2);
    }

    void transportFailureIsANetworkError()
    {
        auto loader = makeLoader();
        const QUrl url = m_server->url(QStringLiteral("/img/gone.png"));
        m_fixture->server.reset(); // nothing listens on that port any more
        // Cleared so nothing later in the test reaches the destroyed server.
        m_server = nullptr;
        auto outcome = load(*loader, url);
        QTRY_COMPARE(outcome->calls, 1);
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->domain, QStringLiteral("network"));
        QVERIFY(outcome->image.isNull());
    }

    void removalByKeyClearsBothCaches()
    {
        auto loader = makeLoader();
        const QUrl url = m_server->url(QStringLiteral("/img/removed.png"));
        const QUrl other = m_server->url(QStringLiteral("/img/kept.png"));
        auto removed = load(*loader, url);
        QTRY_COMPARE(removed->calls, 1);
        auto kept = load(*loader, other);
        QTRY_COMPARE(kept->calls, 1);
        // Both images were downloaded once, so the folder holds exactly their two files.
        QCOMPARE(QDir(loader->diskCacheDirectory()).entryList(QDir::Files).size(), 2);

        // Removal by key must take the image out of memory and off disk, and leave the other URL's
        // entry in both.
        loader->removeImageForKey(ImageLoader::cacheKey(url));
        QVERIFY(!loader->cachedImage(url));
        QVERIFY(loader->cachedImage(other));
        QCOMPARE(QDir(loader->diskCacheDirectory()).entryList(QDir::Files),
                 QStringList{ImageDiskCache::fileNameForKey(ImageLoader::cacheKey(other))});

        auto reloaded = load(*loader, url);
        QTRY_COMPARE(reloaded->calls, 1);
        QVERIFY(reloaded->fromNetwork);
        QCOMPARE(m_server->requests(QStringLiteral("/img/removed.png")), 2);
        QCOMPARE(m_server->requests(QStringLiteral("/img/kept.png")), 1);
    }

    void overlappingLoadsShareOneDownload()
    {
        auto loader = makeLoader();
        ImageLoaderSource source(*loader);
        ImageSource &images = source; // as the image views see it
        const QUrl url = m_server->url(QStringLiteral("/img/shared.png"));
        auto a = std::make_shared<Outcome>();
        auto b = std::make_shared<Outcome>();
        // Two loads of one URL at different priorities get distinct ids but cause one server
        // request, and both are told the image came from the network.
        const quint64 idA = images.load(url, ImagePriority::Low, recordInto(a));
        const quint64 idB = images.load(url, ImagePriority::High, recordInto(b));
        QVERIFY(idA != idB);
        QTRY_COMPARE(a->calls, 1);
        QTRY_COMPARE(b->calls, 1);
        QVERIFY(a->fromNetwork && b->fromNetwork);
        QCOMPARE(a->image, b->image);
        QCOMPARE(m_server->requests(QStringLiteral("/img/shared.png")), 1);
    }

    void cancelledLoadsNeverComplete()
    {
        auto loader = makeLoader();
        const QUrl url = m_server->url(QStringLiteral("/img/cancel.png"));

        // One of two waiters cancels: the other still gets the image.
        auto cancelled = std::make_shared<Outcome>();
        // Called directly, not through the fixture, because the id is needed for cancel.
        const quint64 id = loader->load(url, ImagePriority::Normal, recordInto(cancelled));
        auto kept = load(*loader, url);
        loader->cancel(id);
        QTRY_COMPARE(kept->calls, 1);
        QVERIFY(!kept->error);

        // A memory hit cancelled before the main loop delivers it.
        auto hit = std::make_shared<Outcome>();
        // Load and cancel happen in one step with no event loop turn between them, so hit must end
        // with zero calls.
        loader->cancel(loader->load(url, ImagePriority::Normal, recordInto(hit)));

        // The only waiter of a download cancels.
        auto alone = std::make_shared<Outcome>();
        loader->cancel(loader->load(m_server->url(QStringLiteral("/img/alone.png")),
                                    ImagePriority::Normal, recordInto(alone)));

        // Cancelling twice, or an id never handed out, is harmless.
        loader->cancel(id);
        loader->cancel(987654);

        auto later = load(*loader, m_server->url(QStringLiteral("/img/after.png")));
        QTRY_COMPARE(later->calls, 1); // the loader still works after all that
        // Spinning the event loop gives any queued but cancelled completion a chance to run before
        // the counts are checked.
        test::spin(50);
        QCOMPARE(cancelled->calls, 0);
        QCOMPARE(hit->calls, 0);
        QCOMPARE(alone->calls, 0);
    }

    // Loads may come from any thread: here several first downloads at once, none of them from
    // the main thread.
    void firstDownloadsFromWorkerThreads()
    {
        auto loader = makeLoader();
        constexpr int kThreads = 4;
        std::vector<std::shared_ptr<Outcome>> outcomes;
        std::vector<QUrl> urls;
        for (int i = 0; i < kThreads; ++i) {
            outcomes.push_back(std::make_shared<Outcome>());
            urls.push_back(m_server->url(QStringLiteral("/img/worker%1.png").arg(i)));
        }
        // The latch releases all threads together, so their loads overlap as first downloads.
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                loader->load(urls[i], ImagePriority::Normal, recordInto(outcomes[i]));
            });
        }
        // Joining only waits for the load calls to return; the completions are awaited afterwards
        // with QTRY_COMPARE.
        for (std::thread &thread : threads)
            thread.join();
        for (int i = 0; i < kThreads; ++i) {
            QTRY_COMPARE(outcomes[i]->calls, 1);
            QVERIFY(outcomes[i]->onMainThread);
            QVERIFY(!outcomes[i]->error);
            QCOMPARE(outcomes[i]->image.pixelColor(0, 0),
                     ImageServer::colourFor(QStringLiteral("worker%1").arg(i)));
            // Each worker URL has a distinct path, so each must have caused exactly one request.
            QCOMPARE(m_server->requests(urls[i].path()), 1);
        }
    }

    void loaderGoneDropsLateCompletions()
    {
        auto loader = makeLoader();
        auto outcome = load(*loader, m_server->url(QStringLiteral("/img/late.png")));
        // The loader is destroyed right after the load starts; spinning afterwards shows its
        // completion is dropped, not delivered.
        loader.reset();
        test::spin(100);
        QCOMPARE(outcome->calls, 0);
    }
};

// Runs under a QCoreApplication, which is enough since no view is created here.
QTEST_GUILESS_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
