#include "Platform/Core/Bundle.h"
#include "Services/Config/ConfigService.h"
#include "Support/TestSupport.h"
#include "View/Launch/LaunchImage.h"
#include "View/Launch/PulsetideNavigationController.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// The launch image's name from the saved screen, and the orientations the root allows.
class TestLaunchImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void imageNames_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("portrait");
        QTest::addColumn<QString>("landscape");

        const auto row = [](const char *name, QRectF bounds, double scale, int orientation,
                            const char *portrait, const char *landscape) {
            QTest::newRow(name) << bounds << scale << orientation << QString::fromLatin1(portrait)
                                << QString::fromLatin1(landscape);
        };
        row("320x480@1", {0, 0, 320, 480}, 1, 1, "welcome_320x480.png", "welcome_480x320.png");
        row("320x480@2", {0, 0, 320, 480}, 2, 1, "welcome_320x480@2x.png",
            "welcome_480x320@2x.png");
        row("320x568@2", {0, 0, 320, 568}, 2, 1, "welcome_320x568-568h@2x.png",
            "welcome_568x320-568h@2x.png");
        row("375x667@2 carries -750h", {0, 0, 375, 667}, 2, 1, "welcome_375x667-750h@2x.png",
            "welcome_667x375-750h@2x.png");
        row("414x736@3", {0, 0, 414, 736}, 3, 1, "welcome_414x736@3x.png",
            "welcome_736x414@3x.png");
        row("768x1024@2", {0, 0, 768, 1024}, 2, 1, "welcome_768x1024@2x.png",
            "welcome_1024x768@2x.png");
        row("landscape launch gives the same names", {0, 0, 568, 320}, 2, 3,
            "welcome_320x568-568h@2x.png", "welcome_568x320-568h@2x.png");
        row("other landscape", {0, 0, 667, 375}, 2, 4, "welcome_375x667-750h@2x.png",
            "welcome_667x375-750h@2x.png");
        row("upside down counts as portrait", {0, 0, 320, 480}, 2, 2, "welcome_320x480@2x.png",
            "welcome_480x320@2x.png");
        row("no orientation: no swap", {0, 0, 320, 568}, 2, 0, "welcome_320x568-568h@2x.png",
            "welcome_320x568-568h@2x.png");
        row("scale 1 with a 568 side", {0, 0, 320, 568}, 1, 1, "welcome_320x568-568h.png",
            "welcome_568x320-568h.png");
        row("567 is not 568", {0, 0, 320, 567}, 1, 1, "welcome_320x567.png",
            "welcome_567x320.png");
        row("fractions round", {0, 0, 320.4, 479.6}, 1, 1, "welcome_320x480.png",
            "welcome_480x320.png");
    }
    void imageNames()
    {
        QFETCH(QRectF, bounds);
        QFETCH(double, scale);
        QFETCH(int, orientation);
        QFETCH(QString, portrait);
        QFETCH(QString, landscape);
        const LaunchImage::Metadata metadata{bounds, scale, orientation};
        QCOMPARE(LaunchImage::imageName(metadata, 1), portrait);
        QCOMPARE(LaunchImage::imageName(metadata, 4), landscape);
    }

    // Every launch image a supported phone asks for is in the bundle.
    void bundleHoldsTheImagesOfTheTable()
    {
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        const QList<QPair<QSizeF, double>> screens{{{320, 480}, 1}, {{320, 480}, 2},
                                                   {{320, 568}, 2}, {{375, 667}, 2},
                                                   {{414, 736}, 3}, {{768, 1024}, 2}};
        for (const auto &[size, scale] : screens) {
            const LaunchImage::Metadata metadata{QRectF(QPointF(), size), scale, 1};
            for (int to : {1, 4}) {
                const QString name = LaunchImage::imageName(metadata, to);
                QVERIFY2(!LaunchImage::imageNamed(name).isNull(), qPrintable(name));
            }
        }
        QVERIFY(LaunchImage::imageNamed(QStringLiteral("welcome_1x1.png")).isNull());
    }

    void orientationMask_data()
    {
        QTest::addColumn<QJsonValue>("rotation"); // undefined: absent
        QTest::addColumn<int>("mask");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 2;
        QTest::newRow("false") << QJsonValue(false) << 2;
        QTest::newRow("true") << QJsonValue(true) << 26;
        QTest::newRow("1") << QJsonValue(1) << 26;
        QTest::newRow("text") << QJsonValue(QStringLiteral("yes")) << 2;
    }
    void orientationMask()
    {
        QFETCH(QJsonValue, rotation);
        QFETCH(int, mask);
        QTemporaryDir bundle;
        QJsonObject features;
        if (!rotation.isUndefined())
            features.insert(QStringLiteral("rotation"), rotation);
        QFile file(QDir(bundle.path()).filePath(QStringLiteral("config.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"development", true},
                                             {"endpoint", "local"},
                                             {"keys", QJsonObject{}},
                                             {"features", features},
                                             {"settings", QJsonObject{}}})
                       .toJson());
        file.close();
        pt::Bundle::main().setRoot(bundle.path());
        ConfigService::shared().reset();
        ConfigService::shared().loadConfig();

        const PulsetideNavigationController navigation;
        QCOMPARE(navigation.supportedInterfaceOrientations(), mask);
        // Asked afresh every time: a later configuration answers differently.
        ConfigService::shared().reset();
        QCOMPARE(navigation.supportedInterfaceOrientations(), 2);
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
    }
};

QTEST_MAIN(TestLaunchImage)
#include "tst_launchimage.moc"
