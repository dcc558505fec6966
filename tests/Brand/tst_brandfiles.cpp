#include "Platform/Core/Bundle.h"
#include "Services/Brand/BrandService.h"
#include "Support/TestSupport.h"

#include <QGuiApplication>

namespace {

// A bundle folder with the given "customer" and "fonts" texts (absent when empty).
class BrandBundle
{
public:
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
        if (text.isEmpty())
            return;
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir m_dir;
};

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
        QCOMPARE(brand->identifierForEndpoint(QStringLiteral("other")), QStringLiteral("42"));
        QVERIFY(brand->identifierForEndpoint(QStringLiteral("missing")).isEmpty());
        QCOMPARE(brand->marketingURL, QUrl(QStringLiteral("https://example.test/")));
        QCOMPARE(BrandService::shared().primaryColor()->name(), QStringLiteral("#e8542a"));
        QCOMPARE(BrandService::shared().secondaryColor()->name(), QStringLiteral("#2d3e50"));
        QCOMPARE(brand->configLayer().keys.value(QStringLiteral("any")).toMap().value(QStringLiteral("k")).toInt(), 1);
    }

    void fontOffsets_data()
    {
        QTest::addColumn<QByteArray>("fonts");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent from fonts") << QByteArray("{}") << 15 << 15;
        QTest::newRow("plus two") << QByteArray("{\"DejaVu Sans\": 2}") << 15 << 17;
        QTest::newRow("negative") << QByteArray("{\"DejaVu Sans\": -3}") << 15 << 12;
        QTest::newRow("not a number") << QByteArray("{\"DejaVu Sans\": \"2\"}") << 15 << 15;
        QTest::newRow("fonts not an object") << QByteArray("[1, 2]") << 21 << 21;
        QTest::newRow("fonts unreadable") << QByteArray("not json") << 21 << 21;
    }
    void fontOffsets()
    {
        QFETCH(QByteArray, fonts);
        QFETCH(int, requested);
        QFETCH(int, expected);
        BrandBundle bundle(kCustomer, fonts);
        const auto font = BrandService::shared().textFontForSize(uint(requested));
        QVERIFY(font.has_value());
        QCOMPARE(font->pixelSize(), expected);
        QCOMPARE(font->family(), QStringLiteral("DejaVu Sans"));
        const auto bold = BrandService::shared().boldTextFontForSize(uint(requested));
        QVERIFY(bold.has_value());
        QVERIFY(bold->bold() || bold->weight() >= QFont::Bold || bold->styleName() == QStringLiteral("Bold"));
    }

    void unknownFontIsNoFont()
    {
        BrandBundle bundle(kCustomer, "{}");
        QVERIFY(!BrandService::shared().iconFontForSize(21).has_value());
        QVERIFY(!BrandService::shared().italicTextFontForSize(15).has_value()); // no name at all
    }

    void unreadableCustomerLeavesNothing_data()
    {
        QTest::addColumn<QByteArray>("customer");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not json") << QByteArray("{oops");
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
