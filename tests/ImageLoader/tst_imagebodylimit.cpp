#include "ImageLoader/LoaderFixture.h"
#include "Platform/UI/ImageView.h"
#include "Support/ResidentMemory.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>

using namespace pt;
using namespace pt::test;

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

} // namespace

// No image answer is read past the loader's limit: a length announced past it is refused at
// once, a body without one is cut off as it passes it, and either fails as TooLarge.
class TestImageBodyLimit : public QObject
{
    Q_OBJECT

private:
    // A loader that reads at most the given bytes of an answer (0: its default).
    std::unique_ptr<ImageLoader> makeLoader(qint64 maxBodyBytes)
    {
        ImageLoader::Options options;
        if (maxBodyBytes > 0)
            options.maxBodyBytes = [maxBodyBytes] { return maxBodyBytes; };
        return m_fixture->makeLoader(options);
    }
    static std::shared_ptr<Outcome> load(ImageLoader &loader, const QUrl &url)
    {
        return LoaderFixture::load(loader, url, ImagePriority::High);
    }

    std::optional<LoaderFixture> m_fixture;
    ImageServer *m_server = nullptr;

private Q_SLOTS:
    void init()
    {
        m_fixture.emplace();
        m_server = m_fixture->server.get();
    }
    void cleanup()
    {
        ImageSource::setShared(nullptr);
        m_fixture.reset();
    }

    void answersPastTheLimitFail_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("refused");
        const qint64 fifty = 50 * kMegabyte;
        QTest::newRow("length announced past the limit")
            << QStringLiteral("/announced/%1.png").arg(fifty) << qint64(0) << true;
        QTest::newRow("no length, body past the limit")
            << QStringLiteral("/chunked/%1.png").arg(fifty) << qint64(0) << true;
        QTest::newRow("a setting of 1 MB")
            << QStringLiteral("/chunked/%1.png").arg(2 * kMegabyte) << kMegabyte << true;
        QTest::newRow("exactly the limit is read")
            << QStringLiteral("/padded/%1.png").arg(kMegabyte) << kMegabyte << false;
        QTest::newRow("one byte more is not")
            << QStringLiteral("/padded/%1.png").arg(kMegabyte + 1) << kMegabyte << true;
    }
    void answersPastTheLimitFail()
    {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QFETCH(bool, refused);
        auto loader = makeLoader(limit);
        const QUrl url = m_server->url(path);
        auto outcome = load(*loader, url);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 20000);
        if (!refused) {
            QVERIFY(!outcome->error);
            QCOMPARE(outcome->image.size(), QSize(4, 3));
            return;
        }
        QVERIFY(outcome->image.isNull());
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->domain, QString::fromLatin1(ImageLoader::kErrorDomain));
        QCOMPARE(outcome->error->code, int(ImageLoader::TooLarge));
        // Nothing is kept, and the transfer stopped short of the whole answer.
        QVERIFY(!loader->cachedImage(url));
        QVERIFY(QDir(loader->diskCacheDirectory()).entryList(QDir::Files).isEmpty());
        const qint64 total = path.section(QLatin1Char('/'), 2).chopped(4).toLongLong();
        if (total >= 50 * kMegabyte)
            QVERIFY2(m_server->bytesSent(path) < total / 2,
                     qPrintable(QString::number(m_server->bytesSent(path))));
    }

    // A 50 MB artwork streamed to an image view: resident memory stays within a few megabytes
    // of where it was, and the view keeps its placeholder and hears of the failure.
    void aHugeArtworkLeavesMemoryAndThePlaceholderAlone()
    {
        auto loader = makeLoader(0); // the default limit
        ImageSource::setShared(std::make_shared<ImageLoaderSource>(*loader));
        // Warm: the network stack's first use allocates what it keeps.
        auto warm = load(*loader, m_server->url(QStringLiteral("/img/warm.png")));
        QTRY_COMPARE(warm->calls, 1);
        QVERIFY(!warm->error);

        const qint64 before = residentBytes();
        QVERIFY(before > 0);
        QImage placeholder(8, 8, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        ImageView view;
        std::optional<Error> reported;
        int calls = 0;
        view.setImageWithUrl(
            m_server->url(QStringLiteral("/chunked/%1.png").arg(50 * kMegabyte)), placeholder,
            [&](const QImage &, bool, std::optional<Error> error) {
                ++calls;
                reported = std::move(error);
            },
            ImageSource::High);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
        QVERIFY(reported);
        QCOMPARE(reported->code, int(ImageLoader::TooLarge));
        QCOMPARE(view.image(), placeholder);
        if (!kResidentMemoryMeansSomething)
            QSKIP("resident memory is the sanitizer's here");
        spin(50);
        const qint64 grown = residentBytes() - before;
        QVERIFY2(grown < 4 * kMegabyte,
                 qPrintable(QStringLiteral("resident memory grew by %1 KB").arg(grown / 1024)));
    }
};

QTEST_MAIN(TestImageBodyLimit)
#include "tst_imagebodylimit.moc"
