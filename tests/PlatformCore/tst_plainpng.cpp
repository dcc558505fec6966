#include "Platform/Core/PlainPngDecoder.h"
#include "Support/TestSupport.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class TestPlainPng : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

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

        const QString notPng = m_dir.filePath(QStringLiteral("not.png"));
        QFile file(notPng);
        if (file.open(QIODevice::WriteOnly))
            file.write("no picture in here");
        file.close();
        QTest::newRow("not a png") << notPng;

        // A file cut off in its image data: libpng stops with an error, which must not leave
        // a half-decoded picture behind as a success.
        QFile whole(saved(QStringLiteral("whole.png"), gradient(QImage::Format_RGB32)));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString cut = m_dir.filePath(QStringLiteral("cut.png"));
        QFile cutFile(cut);
        if (cutFile.open(QIODevice::WriteOnly))
            cutFile.write(bytes.left(bytes.size() / 2));
        cutFile.close();
        QTest::newRow("truncated") << cut;
    }

    void leavesOtherFilesToQtsReader()
    {
        QFETCH(QString, path);
        QVERIFY(!decodePlainPng(path).has_value());
    }
};

QTEST_GUILESS_MAIN(TestPlainPng)
#include "tst_plainpng.moc"
