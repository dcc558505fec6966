/*
 * Checks the pixel results of the ImageEffects helpers (blur, colorize and solidImage) on small
 * filled images, where each expected colour can be worked out by hand. A blur of one flat colour
 * shows only the tint, so (200, 100, 50) times 0.75 gives (150, 75, 38). A colorize multiplies
 * each pixel by the colour blended over white at that colour's alpha.
 */
#include "Platform/UI/ImageEffects.h"

#include <QTest>

using namespace pt;

namespace {

// Gives an ARGB32 image, so transparent fills keep their alpha for the transparency checks.
QImage filled(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

class TestImageEffects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blurOfAUniformImageIsTheTintedColour()
    {
        // Nothing to spread: only the 0.25 black tint shows, exactly.
        const QImage out = ImageEffects::blur(filled(5, 3, QColor(200, 100, 50)));
        QCOMPARE(out.size(), QSize(5, 3));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x)
                QCOMPARE(out.pixelColor(x, y), QColor(150, 75, 38));
        }
    }

    void blurSpreadsAnEdgeEvenlyAndKeepsTransparency()
    {
        QImage image = filled(8, 1, Qt::black);
        for (int x = 4; x < 8; ++x)
            image.setPixelColor(x, 0, Qt::white);
        // With 0.0 as the last argument the test expects no darkening: the edge values must rise
        // from left to right and mirror to a sum of 255, within one for rounding.
        const QImage out = ImageEffects::blur(image, 2, 3, Qt::black, 0.0);
        int previous = -1;
        for (int x = 0; x < 8; ++x) {
            const int value = out.pixelColor(x, 0).red();
            QVERIFY2(value >= previous, "brightness rises monotonically across the edge");
            previous = value;
            // The edge sits in the middle, so mirrored pixels add up to white.
            QVERIFY(qAbs(value + out.pixelColor(7 - x, 0).red() - 255) <= 1);
        }
        // The spread must reach both ends: the black end is lifted above 0 and the white end
        // pulled below 255.
        QVERIFY(out.pixelColor(0, 0).red() > 0 && out.pixelColor(7, 0).red() < 255);

        const QImage clear = ImageEffects::blur(filled(3, 3, Qt::transparent));
        QCOMPARE(clear.pixelColor(1, 1).alpha(), 0);
    }

    void colorizeMultipliesWithTheMaskedColour_data()
    {
        QTest::addColumn<QColor>("pixel");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("white takes the colour")
            << QColor(Qt::white) << QColor(Qt::red) << QColor(Qt::red);
        QTest::newRow("grey multiplies")
            << QColor(128, 128, 128) << QColor(255, 0, 0) << QColor(128, 0, 0);
        QTest::newRow("black stays black")
            << QColor(Qt::black) << QColor(0xdd, 0xdd, 0xdd) << QColor(Qt::black);
        // Alpha 51 is 0.2. Blended over white that is 255 × 0.8 = 204 per channel, and 200 × 204 /
        // 255 = 160, 100 gives 80 and 50 gives 40.
        QTest::newRow("black at 0.2 darkens by a fifth")
            << QColor(200, 100, 50) << QColor(0, 0, 0, 51) << QColor(160, 80, 40);
        QTest::newRow("placeholder coloured #ddd")
            << QColor(Qt::white) << QColor(0xdd, 0xdd, 0xdd) << QColor(0xdd, 0xdd, 0xdd);
        QTest::newRow("transparent stays transparent")
            << QColor(Qt::transparent) << QColor(Qt::red) << QColor(0, 0, 0, 0);
    }

    void colorizeMultipliesWithTheMaskedColour()
    {
        QFETCH(QColor, pixel);
        QFETCH(QColor, color);
        QFETCH(QColor, expected);
        const QImage out = ImageEffects::colorize(filled(2, 2, pixel), color);
        QCOMPARE(out.size(), QSize(2, 2));
        QCOMPARE(out.pixelColor(1, 1), expected);
    }

    void solidImageIsOneColour()
    {
        // Without a size the image is 1×1.
        const QImage one = ImageEffects::solidImage(QColor(0xe3, 0xe8, 0xea));
        QCOMPARE(one.size(), QSize(1, 1));
        QCOMPARE(one.pixelColor(0, 0), QColor(0xe3, 0xe8, 0xea));
        QCOMPARE(ImageEffects::solidImage(Qt::red, QSize(3, 2)).pixelColor(2, 1), QColor(Qt::red));
    }
};

QTEST_MAIN(TestImageEffects)
#include "tst_imageeffects.moc"
