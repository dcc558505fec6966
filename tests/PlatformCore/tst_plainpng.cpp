#include "Platform/Core/PlainPngDecoder.h"
#include "Platform/Core/SmoothReduction.h"
#include "Support/TestSupport.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <zlib.h>

using namespace pt;

namespace {

// A picture with every channel varying, so a swapped or shifted channel shows.
QImage gradient(QImage::Format format)
{
    QImage image(37, 23, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) % 256, 40 + x * 5));
    }
    return image;
}

QImage readByQt(const QString &path)
{
    QImageReader reader(path, "png");
    return reader.read();
}

// What a view shows of `image` drawn at `size` with smooth pixmap transform.
QImage drawnSmoothly(const QImage &image, const QSize &size)
{
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image);
    return drawn;
}

// Every byte of every row, the alpha bytes of RGB32 included.
bool sameBytes(const QImage &a, const QImage &b)
{
    if (a.format() != b.format() || a.size() != b.size())
        return false;
    const auto rowBytes = size_t(a.width()) * size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    }
    return true;
}

// A PNG written byte by byte, so that a test chooses each row's filter, how the image data is
// split into chunks and what comes around it.
struct PngBuilder
{
    int width = 6;
    int height = 4;
    QByteArray rows;        // each row: its filter byte, then width * 3 bytes
    int idatSize = 1 << 20; // the image data split into chunks of at most this many bytes
    QList<QPair<QByteArray, QByteArray>> before; // chunks between the header and the data
    QList<QPair<QByteArray, QByteArray>> after;  // chunks between the data and the end
    bool end = true;

    static QByteArray chunk(const QByteArray &type, const QByteArray &data)
    {
        QByteArray bytes;
        const auto put32 = [&bytes](quint32 value) {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.append(char(value >> shift));
        };
        put32(quint32(data.size()));
        const QByteArray typed = type + data;
        bytes.append(typed);
        put32(quint32(
            crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
        return bytes;
    }

    QByteArray bytes() const
    {
        QByteArray header;
        for (const int side : {width, height}) {
            for (int shift = 24; shift >= 0; shift -= 8)
                header.append(char(side >> shift));
        }
        header.append("\x08\x02\x00\x00\x00", 5);
        QByteArray file("\x89PNG\r\n\x1a\n", 8);
        file += chunk("IHDR", header);
        for (const auto &[type, data] : before)
            file += chunk(type, data);
        uLongf packedSize = compressBound(uLong(rows.size()));
        QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
        compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                 reinterpret_cast<const Bytef *>(rows.constData()), uLong(rows.size()));
        packed.truncate(qsizetype(packedSize));
        for (qsizetype at = 0; at < packed.size(); at += idatSize)
            file += chunk("IDAT", packed.mid(at, idatSize));
        for (const auto &[type, data] : after)
            file += chunk(type, data);
        if (end)
            file += chunk("IEND", {});
        return file;
    }
};

// Rows of random bytes, the filters taking turns: None, Sub, Up, Average, Paeth.
QByteArray filteredRows(int width, int height, int extraRows = 0)
{
    QRandomGenerator random(42);
    QByteArray rows;
    for (int y = 0; y < height + extraRows; ++y) {
        rows.append(char(y % 5));
        for (int i = 0; i < width * 3; ++i)
            rows.append(char(random.bounded(256)));
    }
    return rows;
}

} // namespace

class TestPlainPng : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString written(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            qFatal("could not write %s", qPrintable(path));
        return path;
    }

    // The file of `image` cut off halfway through its image data.
    QString truncated(const QString &name, const QImage &image)
    {
        QFile whole(saved(QStringLiteral("whole ") + name, image));
        if (!whole.open(QIODevice::ReadOnly))
            qFatal("could not read %s", qPrintable(whole.fileName()));
        const QByteArray bytes = whole.readAll();
        return written(name, bytes.left(bytes.size() / 2));
    }

    QString saved(const QString &name, const QImage &image)
    {
        const QString path = m_dir.filePath(name);
        if (!image.save(path, "PNG"))
            qFatal("could not write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    // What the launch screens show must not change by a pixel with the decoder that reads it.
    void sameImageAsQtsReader_data()
    {
        QTest::addColumn<QString>("path");
        const QDir images(test::sourceBundleDir() + QStringLiteral("/images"));
        const QStringList bundled = images.entryList({QStringLiteral("*.png")}, QDir::Files);
        QVERIFY(!bundled.isEmpty());
        for (const QString &name : bundled)
            QTest::newRow(qPrintable(name)) << images.filePath(name);
        QTest::newRow("rgb") << saved(QStringLiteral("rgb.png"), gradient(QImage::Format_RGB32));
        QTest::newRow("rgba") << saved(QStringLiteral("rgba.png"), gradient(QImage::Format_ARGB32));
        QImage dense = gradient(QImage::Format_RGB32);
        dense.setDotsPerMeterX(5905);
        dense.setDotsPerMeterY(2953);
        QTest::newRow("resolution") << saved(QStringLiteral("dense.png"), dense);
    }

    void sameImageAsQtsReader()
    {
        QFETCH(QString, path);
        const QImage expected = readByQt(path);
        QVERIFY(!expected.isNull());
        const std::optional<QImage> decoded = decodePlainPng(path);
        QVERIFY(decoded.has_value());
        QCOMPARE(decoded->format(), expected.format());
        QCOMPARE(decoded->size(), expected.size());
        QCOMPARE(decoded->dotsPerMeterX(), expected.dotsPerMeterX());
        QCOMPARE(decoded->dotsPerMeterY(), expected.dotsPerMeterY());
        QVERIFY(*decoded == expected);
    }

    // Files whose pixels or metadata Qt's reader would treat otherwise are left to it.
    void leavesOtherFilesToQtsReader_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("absent.png"));
        QTest::newRow("palette") << saved(
            QStringLiteral("palette.png"),
            gradient(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8));
        QTest::newRow("grey") << saved(
            QStringLiteral("grey.png"),
            gradient(QImage::Format_RGB32).convertToFormat(QImage::Format_Grayscale8));
        QTest::newRow("sixteen bits")
            << saved(QStringLiteral("deep.png"),
                     gradient(QImage::Format_RGB32).convertToFormat(QImage::Format_RGBA64));
        QImage tagged = gradient(QImage::Format_RGB32);
        tagged.setColorSpace(QColorSpace::SRgb);
        QTest::newRow("colour space") << saved(QStringLiteral("tagged.png"), tagged);
        QImage described = gradient(QImage::Format_RGB32);
        described.setText(QStringLiteral("Title"), QStringLiteral("Welcome"));
        QTest::newRow("text") << saved(QStringLiteral("text.png"), described);

        QTest::newRow("not a png")
            << written(QStringLiteral("not.png"), QByteArrayLiteral("no picture in here"));

        // A file cut off in its image data: libpng stops with an error, which must not leave
        // a half-decoded picture behind as a success.
        QTest::newRow("truncated")
            << truncated(QStringLiteral("cut.png"), gradient(QImage::Format_RGB32));
    }

    void leavesOtherFilesToQtsReader()
    {
        QFETCH(QString, path);
        QVERIFY(!decodePlainPng(path).has_value());
    }

    // Halved as it is read, a file gives the very bytes the painter draws when it reduces
    // the whole decoded image to half its size.
    void halvedAsThePainterReducesIt_data()
    {
        QTest::addColumn<QString>("path");
        const QDir images(test::sourceBundleDir() + QStringLiteral("/images"));
        for (const QString &name : images.entryList({QStringLiteral("*.png")}, QDir::Files))
            QTest::newRow(qPrintable(name)) << images.filePath(name);
        const QList<QSize> sizes{{640, 1136}, {1136, 640}, {750, 1334}, {2, 2}, {6, 4}};
        for (const QSize &size : sizes) {
            const QString name = QStringLiteral("noise %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name))
                << saved(name + QStringLiteral(".png"),
                         test::noiseImage(size, QImage::Format_RGB32, quint32(size.width())));
        }
    }

    // Every row filter, and image data cut into chunks anywhere (down to single bytes).
    void halvedFromEveryFilterAndChunking_data()
    {
        QTest::addColumn<int>("idatSize");
        QTest::addColumn<QByteArray>("ancillary");
        QTest::newRow("one data chunk") << (1 << 20) << QByteArray();
        QTest::newRow("chunks of 7 bytes") << 7 << QByteArray();
        QTest::newRow("chunks of 1 byte") << 1 << QByteArray();
        QTest::newRow("private chunk skipped") << (1 << 20) << QByteArray("prVt");
    }

    void halvedFromEveryFilterAndChunking()
    {
        QFETCH(int, idatSize);
        QFETCH(QByteArray, ancillary);
        PngBuilder png;
        png.width = 10;
        png.height = 10;
        png.rows = filteredRows(png.width, png.height);
        png.idatSize = idatSize;
        if (!ancillary.isEmpty()) {
            png.before.append({ancillary, QByteArray("data")});
            png.after.append({ancillary, QByteArray("more")});
        }
        const QString path = written(QStringLiteral("filters.png"), png.bytes());
        const QImage whole = readByQt(path);
        QCOMPARE(whole.size(), QSize(10, 10));
        const std::optional<QImage> halved =
            decodePlainPngHalved(path, [](const QSize &) { return true; });
        QVERIFY(halved.has_value());
        QVERIFY(sameBytes(*halved, drawnSmoothly(whole, QSize(5, 5))));
    }

    void halvedAsThePainterReducesIt()
    {
        QFETCH(QString, path);
        const QImage whole = readByQt(path);
        QVERIFY(!whole.isNull());
        QSize asked;
        const std::optional<QImage> halved = decodePlainPngHalved(path, [&](const QSize &size) {
            asked = size;
            return true;
        });
        QCOMPARE(asked, whole.size());
        QVERIFY(halved.has_value());
        QVERIFY(sameBytes(*halved, drawnSmoothly(whole, whole.size() / 2)));
        QVERIFY(sameBytes(smoothlyReduced(whole, whole.size() / 2), *halved));
    }

    // Files the halving does not handle answer nothing, so the caller takes the whole decode.
    void halvingLeavesOtherFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("wanted");
        const QImage plain = test::noiseImage({8, 6}, QImage::Format_RGB32, 3);
        QTest::newRow("declined") << saved(QStringLiteral("declined.png"), plain) << false;
        QTest::newRow("alpha") << saved(QStringLiteral("alpha.png"),
                                        test::noiseImage({8, 6}, QImage::Format_ARGB32, 4))
                               << true;
        QTest::newRow("odd width")
            << saved(QStringLiteral("oddwidth.png"), plain.copy(0, 0, 7, 6)) << true;
        QTest::newRow("odd height")
            << saved(QStringLiteral("oddheight.png"), plain.copy(0, 0, 8, 5)) << true;
        QTest::newRow("palette") << saved(QStringLiteral("halfpalette.png"),
                                          plain.convertToFormat(QImage::Format_Indexed8))
                                 << true;
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("nothing.png")) << true;

        // Cut off in its image data: no half-filled picture may come back as a success.
        QTest::newRow("truncated") << truncated(QStringLiteral("halfcut.png"),
                                                test::noiseImage({64, 64}, QImage::Format_RGB32, 5))
                                   << true;
    }

    // Damaged or unusual files written byte by byte: no half image, whatever comes first.
    void halvingRefusesDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const auto made = [](const std::function<void(PngBuilder &)> &change) {
            PngBuilder png;
            png.rows = filteredRows(png.width, png.height);
            change(png);
            return png.bytes();
        };
        QTest::newRow("sound") << QByteArray(); // checked apart below
        QByteArray flipped = made([](PngBuilder &) {});
        flipped[flipped.size() - 20] = char(flipped[flipped.size() - 20] ^ 0x40);
        QTest::newRow("checksum wrong") << flipped;
        QTest::newRow("filter 5") << made([](PngBuilder &png) { png.rows[0] = 5; });
        QTest::newRow("a row short") << made([](PngBuilder &png) { png.rows.chop(1); });
        QTest::newRow("a row too many")
            << made([](PngBuilder &png) { png.rows = filteredRows(png.width, png.height, 1); });
        QTest::newRow("no end") << made([](PngBuilder &png) { png.end = false; });
        QTest::newRow("text after the data") << made([](PngBuilder &png) {
            png.after.append({"tEXt", QByteArray("Title\0Welcome", 13)});
        });
        QTest::newRow("gamma before the data") << made([](PngBuilder &png) {
            png.before.append({"gAMA", QByteArray(4, '\1')});
        });
        QTest::newRow("unknown critical chunk") << made([](PngBuilder &png) {
            png.before.append({"CRIT", QByteArray("x")});
        });
        QTest::newRow("data after the end of the stream") << made([](PngBuilder &png) {
            png.after.append({"IDAT", QByteArray("\x03\x00", 2)});
        });
    }

    void halvingRefusesDamage()
    {
        QFETCH(QByteArray, bytes);
        const bool sound = bytes.isEmpty();
        if (sound) {
            PngBuilder png;
            png.rows = filteredRows(png.width, png.height);
            bytes = png.bytes();
        }
        const QString path = written(QStringLiteral("built.png"), bytes);
        const std::optional<QImage> halved =
            decodePlainPngHalved(path, [](const QSize &) { return true; });
        QCOMPARE(halved.has_value(), sound);
    }

    // Whatever Qt's reader refuses, both decodes refuse: a chunk type that is not four letters,
    // and a declared size past the allocation limit, checked before anything is allocated (a
    // file of a hundred bytes may declare 16000 by 16000).
    void bothDecodesRefuseWhatQtsReaderRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("limitMegabytes"); // the readers' allocation limit meanwhile
        QTest::addColumn<bool>("bySize");        // refused before the caller is asked
        const auto made = [](const std::function<void(PngBuilder &)> &change) {
            PngBuilder png;
            png.rows = filteredRows(png.width, png.height);
            change(png);
            return png.bytes();
        };
        QTest::newRow("chunk type with a digit before the data") << made([](PngBuilder &png) {
            png.before.append({"pr1t", QByteArray("x")});
        }) << 128 << false;
        QTest::newRow("chunk type with a space after the data") << made([](PngBuilder &png) {
            png.after.append({"pr t", QByteArray("x")});
        }) << 128 << false;
        // 2 MB of pixels against a limit of 1 MB.
        QTest::newRow("past the allocation limit") << made([](PngBuilder &png) {
            png.width = 1024;
            png.height = 512;
            png.rows = filteredRows(png.width, png.height);
        }) << 1 << true;
        QTest::newRow("16000 by 16000 declared by a small file") << made([](PngBuilder &png) {
            png.width = 16000;
            png.height = 16000;
        }) << 128 << true;
    }
    void bothDecodesRefuseWhatQtsReaderRefuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, limitMegabytes);
        QFETCH(bool, bySize);
        const int previousLimit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(limitMegabytes);
        const auto restore =
            qScopeGuard([previousLimit] { QImageReader::setAllocationLimit(previousLimit); });
        const QString path = written(QStringLiteral("refused.png"), bytes);
        QVERIFY(readByQt(path).isNull());
        QVERIFY(!decodePlainPng(path).has_value());
        bool asked = false;
        QVERIFY(!decodePlainPngHalved(path, [&asked](const QSize &) {
                     asked = true;
                     return true;
                 }).has_value());
        if (bySize)
            QVERIFY(!asked);
    }

    void halvingLeavesOtherFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, wanted);
        QVERIFY(!decodePlainPngHalved(path, [wanted](const QSize &) { return wanted; }));
    }
};

QTEST_GUILESS_MAIN(TestPlainPng)
#include "tst_plainpng.moc"
