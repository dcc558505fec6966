/*
 * Tests BundleImages' shared cache of images decoded from the bundle folder, counting decodes
 * through decodeCount. It checks one decode per name and size, however many callers or threads
 * ask. It also checks that fitting keeps the aspect and never enlarges, and that the @2x scale is
 * kept. Missing and broken files must give null images, and a broken file must not be read twice.
 * Each test makes a fresh ImageBundle, which writes its files and points Bundle::main() at that
 * folder; cleanup deletes it.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/Core/BundleImages.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <latch>
#include <thread>
#include <vector>

using namespace pt;

namespace {

// A bundle folder of our own: a 320x180 PNG "plain", a "sharp@2x" PNG of 64x32 pixels and a
// "broken" PNG that holds no picture.
class ImageBundle
{
public:
    // The root is set only after every file is written, so no image is asked for before its file
    // exists.
    ImageBundle()
    {
        QImage plain(320, 180, QImage::Format_RGB32);
        plain.fill(QColor(0x33, 0x66, 0x99));
        plain.save(m_dir.filePath(QStringLiteral("plain.png")));
        QImage sharp(64, 32, QImage::Format_RGB32);
        sharp.fill(Qt::red);
        sharp.save(m_dir.filePath(QStringLiteral("sharp@2x.png")));
        QFile broken(m_dir.filePath(QStringLiteral("broken.png")));
        if (broken.open(QIODevice::WriteOnly))
            broken.write("no picture in here");
        broken.close();
        Bundle::main().setRoot(m_dir.path());
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The count is shared across tests, so each test compares the difference from a value taken first.
quint64 decodes()
{
    return BundleImages::shared().decodeCount();
}

} // namespace

class TestBundleImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_bundle = std::make_unique<ImageBundle>(); }
    void cleanup() { m_bundle.reset(); }

    // A thousand tiles asking for the placeholder share one decoded copy.
    void oneImageAskedForManyTimesIsDecodedOnce()
    {
        const quint64 before = decodes();
        QSet<qint64> keys;
        for (int i = 0; i < 1000; ++i)
            keys.insert(BundleImages::shared().image("plain", "png").cacheKey());
        QCOMPARE(decodes() - before, quint64(1));
        QCOMPARE(keys.size(), 1);
        const QImage image = BundleImages::shared().image("plain", "png");
        QCOMPARE(image.size(), QSize(320, 180));
        QCOMPARE(image.pixelColor(10, 10), QColor(0x33, 0x66, 0x99));
    }

    // Rows are built on workers: threads asking at the same moment still decode it once.
    void threadsAskingTogetherDecodeOnce()
    {
        const quint64 before = decodes();
        constexpr int kThreads = 8;
        // The latch holds all eight threads until every one has arrived, so their first requests
        // overlap.
        std::latch start(kThreads);
        std::vector<qint64> keys(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (int i = 0; i < 100; ++i)
                    keys[t] = BundleImages::shared().image("plain", "png").cacheKey();
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(decodes() - before, quint64(1));
        QCOMPARE(QSet<qint64>(keys.begin(), keys.end()).size(), 1);
    }

    void eachShownSizeIsDecodedOnceToFit_data()
    {
        QTest::addColumn<QSize>("maxPixelSize");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("own size") << QSize() << QSize(320, 180);
        // 320x180 into 160x160 scales by 0.5 to 160x90; into 32x100 it scales by 0.1 to 32x18. An
        // empty QSize keeps the image's own size.
        QTest::newRow("smaller box: fitted, aspect kept") << QSize(160, 160) << QSize(160, 90);
        QTest::newRow("narrow box") << QSize(32, 100) << QSize(32, 18);
        QTest::newRow("larger box: never enlarged") << QSize(1000, 1000) << QSize(320, 180);
    }
    void eachShownSizeIsDecodedOnceToFit()
    {
        QFETCH(QSize, maxPixelSize);
        QFETCH(QSize, decoded);
        const quint64 before = decodes();
        const QImage first = BundleImages::shared().image("plain", "png", maxPixelSize);
        const QImage second = BundleImages::shared().image("plain", "png", maxPixelSize);
        QCOMPARE(first.size(), decoded);
        QCOMPARE(second.cacheKey(), first.cacheKey());
        QCOMPARE(decodes() - before, quint64(1));
    }

    // A high-density file keeps the scale its name gives, as loading it by path did.
    void highDensityFileKeepsItsScale()
    {
        const QImage image = BundleImages::shared().image("sharp@2x", "png");
        QCOMPARE(image.size(), QSize(64, 32));
        // 64x32 pixels at ratio 2 give a 32x16 logical size.
        QCOMPARE(image.devicePixelRatio(), 2.0);
        QCOMPARE(image.deviceIndependentSize(), QSizeF(32, 16));
    }

    void missingOrBrokenFilesGiveNullImagesWithoutRereading()
    {
        const quint64 before = decodes();
        QVERIFY(BundleImages::shared().image("absent", "png").isNull());
        // A missing file is never decoded. The broken file is decoded once across ten asks, so its
        // failure is remembered.
        QCOMPARE(decodes(), before); // nothing to read
        for (int i = 0; i < 10; ++i)
            QVERIFY(BundleImages::shared().image("broken", "png").isNull());
        QCOMPARE(decodes() - before, quint64(1));
    }

    // A bundle set up afresh (tests) shows its own file, not the image of the folder before.
    void anotherBundleShowsItsOwnImage()
    {
        QCOMPARE(BundleImages::shared().image("plain", "png").pixelColor(0, 0),
                 QColor(0x33, 0x66, 0x99));
        QTemporaryDir other;
        QImage green(8, 8, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(QDir(other.path()).filePath(QStringLiteral("plain.png"))));
        // The same name under a new root must give the green file, not the cached blue image.
        Bundle::main().setRoot(other.path());
        QCOMPARE(BundleImages::shared().image("plain", "png").pixelColor(0, 0), QColor(Qt::green));
    }

private:
    // Held by pointer, so cleanup deletes each test's folder before the next test makes its own.
    std::unique_ptr<ImageBundle> m_bundle;
};

QTEST_GUILESS_MAIN(TestBundleImages)
#include "tst_bundleimages.moc"
