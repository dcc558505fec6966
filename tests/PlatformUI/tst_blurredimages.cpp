#include "Platform/Core/Dispatch.h"
#include "Platform/UI/BlurredImages.h"
#include "Platform/UI/ImageEffects.h"

#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <semaphore>

using namespace pt;

namespace {

QImage picture(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Records every blur that runs: how many, and how many of them on the main thread.
class BlurWatch
{
public:
    BlurWatch()
    {
        ImageEffects::setBlurObserver([this] {
            ++m_blurs;
            if (Dispatch::isMainThread())
                ++m_onMainThread;
        });
    }
    ~BlurWatch() { ImageEffects::setBlurObserver({}); }

    int blurs() const { return m_blurs; }
    int onMainThread() const { return m_onMainThread; }

private:
    std::atomic_int m_blurs{0};        // written by the blurring threads, read by the test
    std::atomic_int m_onMainThread{0}; // likewise
};

// A recipe that blurs and reports the source size and scale it was given.
struct SeenBySource
{
    QSize size;
    double scale = 0;
};

BlurredImages::Recipe blurRecipe(const QString &name, std::shared_ptr<SeenBySource> seen = {})
{
    return {name, [seen](const QImage &source, double scale) {
                if (seen) {
                    seen->size = source.size();
                    seen->scale = scale;
                }
                return ImageEffects::blur(source, std::max(1, int(4 * scale)), 2, Qt::black);
            }};
}

} // namespace

class TestBlurredImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { BlurredImages::shared().clear(); }

    // Screens asking for one background, all at once and again later, cost one blur, made off
    // the main thread; a copy of the image is the same image, another size another result.
    void oneBlurPerImageAndSizeNeverOnTheMainThread()
    {
        BlurWatch watch;
        const QImage artwork = picture(60, 40, QColor(200, 40, 40));
        const BlurredImages::Recipe recipe = blurRecipe(QStringLiteral("once"));
        QList<QImage> results;
        for (int i = 0; i < 5; ++i)
            BlurredImages::shared().make(QImage(artwork), QSize(100, 100), recipe,
                                         [&results](const QImage &blurred) { results << blurred; });
        QVERIFY(results.isEmpty()); // made on a worker, handed over later
        QTRY_COMPARE(results.size(), 5);
        QCOMPARE(watch.blurs(), 1);
        for (const QImage &result : std::as_const(results))
            QCOMPARE(result.cacheKey(), results.first().cacheKey());

        bool atOnce = false;
        BlurredImages::shared().make(artwork, QSize(100, 100), recipe,
                                     [&atOnce](const QImage &) { atOnce = true; });
        QVERIFY(atOnce); // kept: no second blur, no wait
        QCOMPARE(BlurredImages::shared().cached(artwork, QSize(100, 100), recipe)->cacheKey(),
                 results.first().cacheKey());

        int later = 0;
        BlurredImages::shared().make(artwork, QSize(30, 30), recipe,
                                     [&later](const QImage &) { ++later; });
        BlurredImages::shared().make(picture(60, 40, QColor(200, 40, 40)), QSize(100, 100), recipe,
                                     [&later](const QImage &) { ++later; });
        QTRY_COMPARE(later, 2);
        QCOMPARE(watch.blurs(), 3);
        QCOMPARE(watch.onMainThread(), 0);
    }

    // A picture larger than the place it fills is reduced to cover that place, and the recipe
    // told by how much, before the blur.
    void largeSourcesAreReducedToCoverTheShownSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("blurred");
        QTest::addColumn<double>("scale");
        QTest::newRow("smaller than shown: kept")
            << QSize(400, 600) << QSize(1136, 1136) << QSize(400, 600) << 1.0;
        QTest::newRow("square, twice as large")
            << QSize(2000, 2000) << QSize(1000, 1000) << QSize(1000, 1000) << 0.5;
        QTest::newRow("wide: covers the height")
            << QSize(4000, 1000) << QSize(500, 500) << QSize(2000, 500) << 0.5;
        QTest::newRow("no size given: kept")
            << QSize(300, 200) << QSize() << QSize(300, 200) << 1.0;
    }
    void largeSourcesAreReducedToCoverTheShownSize()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, shown);
        QFETCH(QSize, blurred);
        QFETCH(double, scale);
        auto seen = std::make_shared<SeenBySource>();
        QImage result;
        BlurredImages::shared().make(picture(source.width(), source.height(), Qt::gray), shown,
                                     blurRecipe(QStringLiteral("reduce"), seen),
                                     [&result](const QImage &image) { result = image; });
        QTRY_VERIFY(!result.isNull());
        QCOMPARE(seen->size, blurred);
        QCOMPARE(seen->scale, scale);
        QCOMPARE(result.size(), blurred);
    }

    // The older of two requests of one background finishes last: its result is dropped, the
    // newer one stays. A background whose screen has gone receives nothing.
    void aStaleBlurNeverReplacesANewerOne()
    {
        std::binary_semaphore release(0);
        bool released = false;
        // A failing check must not leave a pool thread waiting on a semaphore that is gone.
        const auto releaseOnExit = qScopeGuard([&] {
            if (!released)
                release.release();
        });
        const BlurredImages::Recipe slow{QStringLiteral("slow"),
                                         [&release](const QImage &source, double) {
                                             release.acquire();
                                             return ImageEffects::blur(source, 2, 1, Qt::black);
                                         }};
        const BlurredImages::Recipe fast = blurRecipe(QStringLiteral("fast"));
        QObject screen;
        BlurredBackground background(&screen);
        QStringList shown;
        const QImage older = picture(20, 20, Qt::red);
        QVERIFY(!background.request(older, {}, slow,
                                    [&shown](const QImage &) { shown << QStringLiteral("old"); }));
        QVERIFY(!background.request(picture(20, 20, Qt::blue), {}, fast,
                                    [&shown](const QImage &) { shown << QStringLiteral("new"); }));
        QTRY_COMPARE(shown, QStringList{QStringLiteral("new")});
        released = true;
        release.release();
        QTRY_VERIFY(BlurredImages::shared().cached(older, {}, slow).has_value());
        QTest::qWait(50); // its hand-over to the main thread runs
        QCOMPARE(shown, QStringList{QStringLiteral("new")});

        // A kept result is handed over during the request itself.
        const QImage kept = picture(20, 20, Qt::blue);
        BlurredImages::shared().make(kept, {}, fast, [](const QImage &) {});
        QTRY_VERIFY(BlurredImages::shared().cached(kept, {}, fast).has_value());
        QVERIFY(background.request(kept, {}, fast,
                                   [&shown](const QImage &) { shown << QStringLiteral("kept"); }));
        QCOMPARE(shown.last(), QStringLiteral("kept"));

        bool delivered = false;
        auto gone = std::make_unique<QObject>();
        BlurredBackground orphan(gone.get());
        QVERIFY(!orphan.request(picture(30, 30, Qt::green), {}, fast,
                                [&delivered](const QImage &) { delivered = true; }));
        gone.reset(); // the screen goes while its blur is made
        QTest::qWait(100);
        QVERIFY(!delivered);
    }
};

QTEST_MAIN(TestBlurredImages)
#include "tst_blurredimages.moc"
