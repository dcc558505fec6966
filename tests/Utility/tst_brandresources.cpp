/*
 * Checks that the demo brand's bundle ships every launch image, placeholder, page and icon font
 * the screens ask for by name, resolving each through pt::Bundle::main(). Each data slot pairs a
 * resource name with the size, type or codepoint the screens expect, and its test slot proves the
 * file is both found and decodable. The icon-font rows register the font with QFontDatabase on
 * every run and then confirm the glyph really comes from that family. The last slot goes through
 * BrandService's shared instance instead, resetting it before and after so its state cannot reach
 * other tests.
 */
#include "Platform/Core/Bundle.h"
#include "Services/Brand/BrandService.h"
#include "Support/TestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QTest>

namespace {

// Family name the font file must both be looked up by and register as; the same string serves the
// ttf lookup and every QFontDatabase check.
const QString kIconFamily = QStringLiteral("PulsetideIcons");

} // namespace

// The demo brand's bundle: what the screens load by name must be there and readable.
class TestBrandResources : public QObject
{
    Q_OBJECT

private:
    // Held for the lifetime of the test object, so every slot below runs under the same TempHome.
    pt::test::TempHome home;

private Q_SLOTS:
    // Expected pixel size is the screen size in points times the scale suffix, for example
    // welcome_375x667-750h@2x gives 375×2 by 667×2, that is 750 by 1334.
    void launchImagesExistForEveryScreenSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("320x480 portrait") << "welcome_320x480" << QSize(320, 480);
        QTest::newRow("320x480 landscape") << "welcome_480x320" << QSize(480, 320);
        QTest::newRow("320x480@2 portrait") << "welcome_320x480@2x" << QSize(640, 960);
        QTest::newRow("320x480@2 landscape") << "welcome_480x320@2x" << QSize(960, 640);
        QTest::newRow("320x568 portrait") << "welcome_320x568-568h@2x" << QSize(640, 1136);
        QTest::newRow("320x568 landscape") << "welcome_568x320-568h@2x" << QSize(1136, 640);
        QTest::newRow("375x667 portrait") << "welcome_375x667-750h@2x" << QSize(750, 1334);
        QTest::newRow("375x667 landscape") << "welcome_667x375-750h@2x" << QSize(1334, 750);
        QTest::newRow("414x736 portrait") << "welcome_414x736@3x" << QSize(1242, 2208);
        QTest::newRow("414x736 landscape") << "welcome_736x414@3x" << QSize(2208, 1242);
        QTest::newRow("768x1024 portrait") << "welcome_768x1024@2x" << QSize(1536, 2048);
        QTest::newRow("768x1024 landscape") << "welcome_1024x768@2x" << QSize(2048, 1536);
    }

    void launchImagesExistForEveryScreenSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, pixels);
        const QString path = pt::Bundle::main().pathForResource(name, QStringLiteral("png"));
        // An empty path means the bundle has no such file; the name is used as the failure
        // message.
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        QImageReader reader(path);
        // QImageReader::size reads only the header, so the size check comes before the full decode
        // below, which also catches a truncated or corrupt body.
        QCOMPARE(reader.size(), pixels);
        QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
    }

    void placeholdersAndPagesExist_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("discover artwork") << "essentials_discover_no_image"
                                          << "png";
        QTest::newRow("discover header") << "essentials_discover_placeholder@2x"
                                         << "jpg";
        QTest::newRow("guide artwork") << "essentials_guide_no_image"
                                       << "png";
        QTest::newRow("profile picture") << "profile_picture"
                                         << "png";
        QTest::newRow("privacy page") << "privacy"
                                      << "html";
        QTest::newRow("terms page") << "terms"
                                    << "html";
    }

    void placeholdersAndPagesExist()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        const QString path = pt::Bundle::main().pathForResource(name, type);
        QVERIFY2(!path.isEmpty(), qPrintable(name + '.' + type));
        // Pages are checked for content, images only for decoding.
        if (type == QLatin1String("html")) {
            const auto page = pt::Bundle::main().dataForResource(name, type);
            // The null check comes first because dataForResource can return nothing; an h1 marks
            // the page as a filled-in document.
            QVERIFY(page && page->contains("<h1>"));
        } else {
            QVERIFY(!QImage(path).isNull());
        }
    }

    void iconFontRegistersWithTheScreensGlyphs_data()
    {
        QTest::addColumn<uint>("codepoint");
        QTest::newRow("share") << 0xEE00u;
        QTest::newRow("dock icon") << 0x25B3u;
        QTest::newRow("pause") << 0x2551u;
        QTest::newRow("play") << 0x25B6u;
        QTest::newRow("disclosure") << 0x25BBu;
        QTest::newRow("playlist") << 0x266Bu;
        QTest::newRow("watch") << 0x1F4F9u;
        QTest::newRow("guide") << 0x2139u;
        QTest::newRow("sign out") << 0x26A0u;
        QTest::newRow("previous") << 0x23EEu;
        QTest::newRow("next") << 0x23EDu;
    }

    // Every row registers the font again, so each codepoint is checked independently of row order.
    void iconFontRegistersWithTheScreensGlyphs()
    {
        QFETCH(uint, codepoint);
        const QString path = pt::Bundle::main().pathForResource(kIconFamily, "ttf");
        QVERIFY(!path.isEmpty());
        const int id = QFontDatabase::addApplicationFont(path);
        // addApplicationFont returns -1 when the file cannot be loaded.
        QVERIFY(id >= 0);
        QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(kIconFamily));
        QVERIFY(QFontDatabase::families().contains(kIconFamily));

        QFont font(kIconFamily);
        font.setPixelSize(21);
        // QFontInfo reports the family actually matched, so this fails if Qt silently fell back to
        // another font.
        QCOMPARE(QFontInfo(font).family(), kIconFamily);
        const QFontMetrics metrics(font);
        QVERIFY(metrics.inFontUcs4(codepoint));
        // Codepoints above 0xFFFF, such as 0x1F4F9, need a surrogate pair; fromUcs4 builds the
        // right UTF-16 from one char32_t.
        const char32_t character = codepoint;
        const QString glyph = QString::fromUcs4(&character, 1);
        // A positive advance shows the glyph has width, not just a character-map entry.
        QVERIFY(metrics.horizontalAdvance(glyph) > 0);
    }

    void brandFindsTheDemoIconFont()
    {
        // The shared service keeps state between calls, so it is reset before loading and again at
        // the end.
        BrandService::shared().reset();
        BrandService::shared().loadFontConfig();
        BrandService::shared().loadBrandConfig();
        const auto font = BrandService::shared().iconFontForSize(21);
        QVERIFY2(font.has_value(), "customer.json names an icon font the bundle ships");
        QCOMPARE(QFontInfo(*font).family(), kIconFamily);
        // Pixel size 21 and codepoint 0xEE00 match the share row of the direct font check above.
        QVERIFY(QFontMetrics(*font).inFontUcs4(0xEE00));
        BrandService::shared().reset();
    }
};

QTEST_MAIN(TestBrandResources)
#include "tst_brandresources.moc"
