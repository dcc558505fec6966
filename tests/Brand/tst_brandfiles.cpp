/*
 * Checks how BrandService reads a bundle's "customer.json" and "fonts.json": the brand's fields
 * and colours, the per-family size offsets, how a font name is matched to an installed face, and
 * that an unreadable customer file leaves no brand, fonts, colours or theme. BrandBundle writes
 * the texts into a temporary folder, points the main bundle at it and reloads the brand, so every
 * test builds one before querying the shared service. Its destructor points the bundle back at the
 * source folder but does not reset the brand, so each test depends on loading its own.
 */
#include "Platform/Core/Bundle.h"
#include "Services/Brand/BrandService.h"
#include "Services/Brand/Theme.h"
#include "Support/TestSupport.h"

#include <QFontInfo>

namespace {

// A bundle folder with the given "customer" and "fonts" texts (absent when empty).
class BrandBundle
{
public:
    // Files are written before the root moves so loadConfig finds them, and reset runs before
    // loadConfig so a brand left by an earlier test cannot survive a load that fails, which
    // unreadableCustomerLeavesNothing depends on.
    BrandBundle(const QByteArray &customer, const QByteArray &fonts)
    {
        write(QStringLiteral("customer.json"), customer);
        write(QStringLiteral("fonts.json"), fonts);
        pt::Bundle::main().setRoot(m_dir.path());
        BrandService::shared().reset();
        BrandService::shared().loadConfig();
    }
    ~BrandBundle() { pt::Bundle::main().setRoot(pt::test::sourceBundleDir()); }

private:
    void write(const QString &name, const QByteArray &text)
    {
        // An empty text writes no file at all, which is how the "missing" row produces a bundle
        // without a customer file.
        if (text.isEmpty())
            return;
        QFile file(m_dir.filePath(name));
        // Inside this void helper a failed QVERIFY records the failure and returns from write
        // only; the test itself carries on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir m_dir;
};

// The identifier "other" is a number, to check it comes back as the text "42"; the secondary
// colour has no leading '#' yet reads as "#2d3e50"; and the icon font names a face that is not
// installed, which unknownFontIsNoFont relies on.
const QByteArray kCustomer = "{\"name\": \"Demo\", \"mobile_customer_id\": \"demo\","
                             " \"identifiers\": {\"local\": \"cust-1\", \"other\": 42},"
                             " \"marketing_url\": \"https://example.test/\","
                             " \"theme\": {\"primary_color_css\": \"#e8542a\","
                             " \"secondary_color_css\": \"2d3e50\","
                             " \"text_font_name\": \"DejaVu Sans\","
                             " \"text_bold_font_name\": \"DejaVu Sans Bold\","
                             " \"icon_font_name\": \"No Such Font\"},"
                             " \"keys\": {\"any\": {\"k\": 1}}, \"features\": {\"debug\": {\"f\": true}}}";

} // namespace

class TestBrandFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheBrand()
    {
        BrandBundle bundle(kCustomer, "{}");
        const auto brand = BrandService::shared().brand();
        QVERIFY(brand.has_value());
        QCOMPARE(brand->mobileCustomerId, QStringLiteral("demo"));
        QCOMPARE(brand->identifierForEndpoint(QStringLiteral("local")), QStringLiteral("cust-1"));
        // A numeric identifier is returned as its decimal text, and an endpoint not listed gives
        // an empty string rather than failing.
        QCOMPARE(brand->identifierForEndpoint(QStringLiteral("other")), QStringLiteral("42"));
        QVERIFY(brand->identifierForEndpoint(QStringLiteral("missing")).isEmpty());
        QCOMPARE(brand->marketingURL, QUrl(QStringLiteral("https://example.test/")));
        QCOMPARE(BrandService::shared().primaryColor()->name(), QStringLiteral("#e8542a"));
        QCOMPARE(BrandService::shared().secondaryColor()->name(), QStringLiteral("#2d3e50"));
        // The "keys" object is exposed through the config layer as nested maps: "any" maps to
        // {"k": 1}, so the lookup yields 1.
        QCOMPARE(brand->configLayer().keys.value(QStringLiteral("any")).toMap().value(QStringLiteral("k")).toInt(), 1);
    }

    // The offset listed for a family is added to the requested size: 15 + 2 = 17 and 15 - 3 = 12.
    // A string offset counts as none, fractions lose their fraction toward zero (2.7 gives 17,
    // -2.7 gives 15 - 2 = 13), a huge negative offset still leaves a size of 1, and a fonts file
    // that is not an object or not JSON applies no offsets.
    void fontOffsets_data()
    {
        QTest::addColumn<QByteArray>("fonts");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent from fonts") << QByteArray("{}") << 15 << 15;
        QTest::newRow("plus two") << QByteArray("{\"DejaVu Sans\": 2}") << 15 << 17;
        QTest::newRow("negative") << QByteArray("{\"DejaVu Sans\": -3}") << 15 << 12;
        QTest::newRow("not a number") << QByteArray("{\"DejaVu Sans\": \"2\"}") << 15 << 15;
        QTest::newRow("fraction counts its whole part")
            << QByteArray("{\"DejaVu Sans\": 2.7}") << 15 << 17;
        QTest::newRow("negative fraction") << QByteArray("{\"DejaVu Sans\": -2.7}") << 15 << 13;
        QTest::newRow("beyond any size") << QByteArray("{\"DejaVu Sans\": -1e300}") << 15 << 1;
        QTest::newRow("fonts not an object") << QByteArray("[1, 2]") << 21 << 21;
        QTest::newRow("fonts unreadable") << QByteArray("not json") << 21 << 21;
    }
    void fontOffsets()
    {
        QFETCH(QByteArray, fonts);
        QFETCH(int, requested);
        QFETCH(int, expected);
        BrandBundle bundle(kCustomer, fonts);
        // The size is passed as unsigned, so only the non-negative requests in the table are
        // meaningful here.
        const auto font = BrandService::shared().textFontForSize(uint(requested));
        QVERIFY(font.has_value());
        QCOMPARE(font->pixelSize(), expected);
        QCOMPARE(font->family(), QStringLiteral("DejaVu Sans"));
        const auto bold = BrandService::shared().boldTextFontForSize(uint(requested));
        QVERIFY(bold.has_value());
        // Any of the three signals counts as bold, since a matched bold face may report boldness
        // through the flag, the weight or only its style name.
        QVERIFY(bold->bold() || bold->weight() >= QFont::Bold ||
                bold->styleName() == QStringLiteral("Bold"));
    }

    // Faces of fonts-dejavu-core, which the bootstrap installs.
    void fontNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family"); // empty: no font
        QTest::addColumn<bool>("bold");
        // Names may be a family, a family plus style, or a PostScript-style name with no spaces
        // and an optional "-Bold" suffix; "DejaVuSansMono" must pick the longer matching family
        // rather than "DejaVu Sans" plus a leftover, and an unrecognised style or family gives no
        // font.
        QTest::newRow("family") << "DejaVu Sans"
                                << "DejaVu Sans" << false;
        QTest::newRow("family and style") << "DejaVu Sans Bold"
                                          << "DejaVu Sans" << true;
        QTest::newRow("PostScript regular") << "DejaVuSans"
                                            << "DejaVu Sans" << false;
        QTest::newRow("PostScript bold") << "DejaVuSans-Bold"
                                         << "DejaVu Sans" << true;
        QTest::newRow("longer family wins") << "DejaVuSansMono"
                                            << "DejaVu Sans Mono" << false;
        QTest::newRow("unknown style") << "DejaVuSans-Wide"
                                       << "" << false;
        QTest::newRow("unknown family") << "NoSuchSans"
                                        << "" << false;
    }
    void fontNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        // installedFont is static and needs no loaded brand; 15 is the pixel size asked for.
        const auto font = BrandService::installedFont(name, 15);
        QCOMPARE(font.has_value(), !family.isEmpty());
        if (!font)
            return;
        // QFontInfo describes the face actually matched, not the request, so these checks prove
        // the name resolved to an installed face of that family and style.
        const QFontInfo info(*font);
        QCOMPARE(info.family(), family);
        QCOMPARE(info.pixelSize(), 15);
        QCOMPARE(info.bold(), bold);
        QVERIFY(!info.italic());
    }

    // Both the theme's text font and the fonts file use the PostScript name "DejaVuSans"; the
    // offset keyed by that name still applies, so 15 + 2 = 17, and the face reports its family
    // name "DejaVu Sans".
    void regularPostScriptNameStylesTheBrand()
    {
        QByteArray customer = kCustomer;
        customer.replace("\"text_font_name\": \"DejaVu Sans\"",
                         "\"text_font_name\": \"DejaVuSans\"");
        BrandBundle bundle(customer, "{\"DejaVuSans\": 2}");
        const auto font = BrandService::shared().textFontForSize(15);
        QVERIFY(font.has_value());
        QCOMPARE(QFontInfo(*font).family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(font->pixelSize(), 17);
    }

    // Loading the brand on its own yields everything screens style with.
    void loadConfigBuildsTheStyleTables()
    {
        // Clearing the theme first means a theme present afterwards must have been built by
        // loadConfig, since BrandBundle never calls loadTheme.
        BrandService::shared().setTheme(nullptr);
        BrandBundle bundle(kCustomer, "{}");
        QVERIFY(BrandService::shared().theme());
        QVERIFY(!BrandService::shared().theme()->buttonThemes.isEmpty());
    }

    void unknownFontIsNoFont()
    {
        BrandBundle bundle(kCustomer, "{}");
        // The icon font name matches no installed face, and the theme gives no italic font name,
        // so both lookups return nothing rather than a fallback font.
        QVERIFY(!BrandService::shared().iconFontForSize(21).has_value());
        QVERIFY(!BrandService::shared().italicTextFontForSize(15).has_value()); // no name at all
    }

    void unreadableCustomerLeavesNothing_data()
    {
        QTest::addColumn<QByteArray>("customer");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not json") << QByteArray("{oops");
        // Three ways to fail: no file, text that is not JSON, and JSON whose "theme" is an array
        // instead of an object.
        QTest::newRow("wrong shape") << QByteArray("{\"theme\": [1]}");
    }
    void unreadableCustomerLeavesNothing()
    {
        QFETCH(QByteArray, customer);
        BrandBundle bundle(customer, "{}");
        QVERIFY(!BrandService::shared().brand().has_value());
        QVERIFY(!BrandService::shared().textFontForSize(15).has_value());
        QVERIFY(!BrandService::shared().primaryColor().has_value());
        QVERIFY(!BrandService::shared().currentTheme().has_value());
    }
};

QTEST_MAIN(TestBrandFiles)
#include "tst_brandfiles.moc"
