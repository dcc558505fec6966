/*
 * Tests LaunchImage in several parts. It checks how a launch image's file name follows from the
 * launch metadata (bounds, scale and orientation) for each side, and that the bundle holds every
 * name a supported screen asks for. It checks that Backgrounds decodes only the side in view at
 * the screen's pixel size, and that imageCovering reduces images exactly like a smooth painter and
 * shares decodes while they are held. It also checks which interface orientations
 * PulsetideNavigationController allows from the rotation feature. Tests that point the main bundle
 * elsewhere set it back to the source bundle afterwards. Generated noise images are written into
 * m_dir by a data function and read by its test.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"
#include "Services/Config/ConfigService.h"
#include "Support/TestSupport.h"
#include "View/Launch/LaunchImage.h"
#include "View/Launch/LaunchImageStore.h"
#include "View/Launch/PulsetideNavigationController.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

// The launch image's name from the saved screen, the image decoded for the side and size
// shown, and the orientations the root allows.
class TestLaunchImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void imageNames_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("portrait");
        QTest::addColumn<QString>("landscape");

        // Adds one row with the expected portrait and landscape names, turning the Latin-1
        // literals into QString.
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
        // Both names carry -750h here, while 320x568 carries -568h and 414x736 no suffix at all.
        row("375x667@2 carries -750h", {0, 0, 375, 667}, 2, 1, "welcome_375x667-750h@2x.png",
            "welcome_667x375-750h@2x.png");
        row("414x736@3", {0, 0, 414, 736}, 3, 1, "welcome_414x736@3x.png",
            "welcome_736x414@3x.png");
        row("768x1024@2", {0, 0, 768, 1024}, 2, 1, "welcome_768x1024@2x.png",
            "welcome_1024x768@2x.png");
        // Bounds given in landscape with a landscape orientation still give the short side first
        // for the portrait name. Orientations 3 and 4 count as landscape and 2 as portrait.
        row("landscape launch gives the same names", {0, 0, 568, 320}, 2, 3,
            "welcome_320x568-568h@2x.png", "welcome_568x320-568h@2x.png");
        row("other landscape", {0, 0, 667, 375}, 2, 4, "welcome_375x667-750h@2x.png",
            "welcome_667x375-750h@2x.png");
        row("upside down counts as portrait", {0, 0, 320, 480}, 2, 2, "welcome_320x480@2x.png",
            "welcome_480x320@2x.png");
        // Orientation 0 takes the bounds as given for both sides, so both names match.
        row("no orientation: no swap", {0, 0, 320, 568}, 2, 0, "welcome_320x568-568h@2x.png",
            "welcome_320x568-568h@2x.png");
        // At scale 1 no @ suffix is added, but a 568 side still gets -568h.
        row("scale 1 with a 568 side", {0, 0, 320, 568}, 1, 1, "welcome_320x568-568h.png",
            "welcome_568x320-568h.png");
        // Only exactly 568 earns the suffix; 567 gives the plain name.
        row("567 is not 568", {0, 0, 320, 567}, 1, 1, "welcome_320x567.png", "welcome_567x320.png");
        // Sides are rounded to the nearest point first: 320.4 becomes 320 and 479.6 becomes 480.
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
        // The second argument picks the side: 1 asks for portrait and 4 for landscape, the same
        // values as the table's orientations.
        QCOMPARE(LaunchImage::imageName(metadata, 1), portrait);
        QCOMPARE(LaunchImage::imageName(metadata, 4), landscape);
    }

    // Every launch image a supported phone asks for is in the bundle.
    void bundleHoldsTheImagesOfTheTable()
    {
        // Points the bundle at the source images so the names are checked against the files in the
        // source bundle.
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        const QList<QPair<QSizeF, double>> screens{{{320, 480}, 1}, {{320, 480}, 2},
                                                   {{320, 568}, 2}, {{375, 667}, 2},
                                                   {{414, 736}, 3}, {{768, 1024}, 2}};
        for (const auto &[size, scale] : screens) {
            const LaunchImage::Metadata metadata{QRectF(QPointF(), size), scale, 1};
            for (int to : {1, 4}) {
                const QString name = LaunchImage::imageName(metadata, to);
                // Both names of each supported screen must resolve to an image; the failing name
                // is printed.
                QVERIFY2(!LaunchImage::imageNamed(name).isNull(), qPrintable(name));
            }
        }
        // A name with no file behind it gives a null image.
        QVERIFY(LaunchImage::imageNamed(QStringLiteral("welcome_1x1.png")).isNull());
    }

    // Only the side in view is decoded, at the size of the screen in pixels; the other side
    // waits until the window turns to it.
    void onlyTheShownSideIsDecoded_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("landscapeFirst");
        QTest::newRow("portrait") << QRectF(0, 0, 320, 568) << 1 << false;
        QTest::newRow("upside down") << QRectF(0, 0, 320, 568) << 2 << false;
        QTest::newRow("no orientation known") << QRectF(0, 0, 320, 568) << 0 << false;
        QTest::newRow("landscape") << QRectF(0, 0, 568, 320) << 3 << true;
        QTest::newRow("other landscape") << QRectF(0, 0, 568, 320) << 4 << true;
    }
    void onlyTheShownSideIsDecoded()
    {
        QFETCH(QRectF, bounds);
        QFETCH(int, orientation);
        QFETCH(bool, landscapeFirst);
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        pt::View root;
        // Backgrounds holds a portrait and a landscape image view in root. setImages gives them
        // the names from the metadata, and setOpacityForOrientation chooses the side that is
        // shown.
        auto backgrounds = LaunchImage::Backgrounds::createIn(&root);
        backgrounds.setImages({bounds, 2, orientation});
        backgrounds.setOpacityForOrientation(orientation);

        const qreal ratio = root.devicePixelRatioF();
        // Expected pixels follow root's device pixel ratio, not the metadata's scale of 2. At
        // ratio 1 the portrait side is 320x568 pixels; at ratio 2 it is 640x1136.
        const QSize portraitPixels = (QSizeF(320, 568) * ratio).toSize();
        pt::ImageView *shown = landscapeFirst ? backgrounds.landscape : backgrounds.portrait;
        pt::ImageView *other = landscapeFirst ? backgrounds.portrait : backgrounds.landscape;
        QCOMPARE(shown->image().size(),
                 landscapeFirst ? portraitPixels.transposed() : portraitPixels);
        // The decoded image's pixel ratio makes it report the screen's size in points whatever its
        // pixel count.
        QCOMPARE(shown->image().deviceIndependentSize(),
                 landscapeFirst ? QSizeF(568, 320) : QSizeF(320, 568));
        // The hidden side stays undecoded.
        QVERIFY(other->image().isNull());

        // The window turns: the other side is decoded then, just covering the turned screen
        // (without a known orientation both sides name the same picture), and the shown one
        // stays as it was.
        const qint64 shownKey = shown->image().cacheKey();
        // Orientation 3 turns a portrait start to landscape, and 1 turns a landscape start back to
        // portrait.
        backgrounds.setOpacityForOrientation(landscapeFirst ? 1 : 3);
        const QSizeF turned = landscapeFirst ? QSizeF(320, 568) : QSizeF(568, 320);
        const QSizeF covering = other->image().deviceIndependentSize();
        // Aspect-fill cover: each side is at least the turned screen's, and one side equals it,
        // for example exactly 568x320, or 320 high and wider than 568.
        QVERIFY(covering.width() >= turned.width() && covering.height() >= turned.height());
        QVERIFY(covering.width() == turned.width() || covering.height() == turned.height());
        // The unchanged cache key shows the shown side was not decoded again.
        QCOMPARE(shown->image().cacheKey(), shownKey);
        QCOMPARE(other->alpha(), 1.0);
        // Opacity swaps the sides: the newly shown view is opaque and the old one fully
        // transparent.
        QCOMPARE(shown->alpha(), 0.0);
    }

    // The image decoded at the size shown draws the very pixels the full-size image drew
    // when the view reduced it on every paint.
    void theReducedImageShowsTheSamePixels()
    {
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        const QString name = QStringLiteral("welcome_320x568-568h@2x.png");
        // Renders an image as the screen does, aspect-filled into a 320x568 view, and grabs the
        // result for comparison.
        const auto draw = [](const QImage &image) {
            pt::ImageView view;
            view.setContentMode(pt::ImageView::ContentMode::AspectFill);
            view.resize(320, 568);
            view.setImage(image);
            return view.grab().toImage();
        };
        const QImage full = LaunchImage::imageNamed(name);
        // The @2x file is 640x1136 pixels, so reducing it to 320x568 at ratio 1 is an exact half.
        QCOMPARE(full.size(), QSize(640, 1136));
        const LaunchImage::SharedImage reduced =
            LaunchImage::imageCovering(name, QSize(320, 568), 1);
        QCOMPARE(reduced->size(), QSize(320, 568));
        QCOMPARE(draw(*reduced), draw(full));
    }

    // Whichever way an image is decoded for the screen (halved as it is read when the file is
    // twice the size shown, the whole file and a painter otherwise), it has the bytes the
    // whole file reduced by a smooth painter has, for every launch image at every size and
    // pixel ratio it may be shown at.
    void coveringImageIsThePaintersReduction_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<qreal>("ratio");
        const QString source = pt::test::sourceBundleDir();
        const QList<QPair<QSizeF, double>> screens{{{320, 480}, 1}, {{320, 480}, 2},
                                                   {{320, 568}, 2}, {{375, 667}, 2},
                                                   {{414, 736}, 3}, {{768, 1024}, 2}};
        for (const auto &[size, scale] : screens) {
            const LaunchImage::Metadata metadata{QRectF(QPointF(), size), scale, 1};
            for (const bool landscape : {false, true}) {
                // Every supported screen, both sides, at three pixel ratios; the pixel size comes
                // from shownPixels for that screen, side and ratio.
                const QString name = LaunchImage::imageName(metadata, landscape ? 4 : 1);
                for (const qreal ratio : {1.0, 2.0, 3.0}) {
                    const QSize pixels = LaunchImage::shownPixels(metadata, landscape, ratio);
                    // The row is named from the file and ratio, for example "welcome_320x480.png
                    // at 2x".
                    QTest::addRow("%s at %gx", qPrintable(name), ratio)
                        << source << name << pixels << ratio;
                }
            }
        }
        // Random pixels show every rounding; alpha and a size off the exact half take the
        // painter.
        QVERIFY(m_dir.isValid());
        const auto save = [this](const QString &name, const QImage &image) {
            QVERIFY(image.save(m_dir.filePath(name), "PNG"));
        };
        // Written here so the files exist when the test function reads them; m_dir lives as long
        // as the test object.
        save(QStringLiteral("noise.png"),
             pt::test::noiseImage(QSize(640, 1136), QImage::Format_RGB32, 640));
        save(QStringLiteral("alpha.png"),
             pt::test::noiseImage(QSize(640, 1136), QImage::Format_ARGB32, 640));
        save(QStringLiteral("odd.png"),
             pt::test::noiseImage(QSize(641, 1136), QImage::Format_RGB32, 641));
        const QString dir = m_dir.path();
        QTest::newRow("noise halved") << dir << "noise.png" << QSize(320, 568) << 1.0;
        // 640x1136 covering 300x568 expands to 320x568, so the narrower screen still gets the
        // exact half.
        QTest::newRow("noise narrower screen") << dir << "noise.png" << QSize(300, 568) << 1.0;
        // 213x378 is about a third, not a half, so this row takes the painter path.
        QTest::newRow("noise by 3") << dir << "noise.png" << QSize(213, 378) << 1.0;
        QTest::newRow("alpha halved") << dir << "alpha.png" << QSize(320, 568) << 1.0;
        // 641 pixels cannot halve exactly, so this file also goes through the painter even though
        // it covers 320x568.
        QTest::newRow("odd width") << dir << "odd.png" << QSize(320, 568) << 1.0;
    }
    void coveringImageIsThePaintersReduction()
    {
        QFETCH(QString, bundle);
        QFETCH(QString, name);
        QFETCH(QSize, pixels);
        QFETCH(qreal, ratio);
        pt::Bundle::main().setRoot(bundle);
        const QImage whole = LaunchImage::imageNamed(name);
        QVERIFY(!whole.isNull());
        // Smallest size with the file's aspect ratio that still covers the pixels asked for; for
        // example, 640x1136 for 300x568 gives 320x568.
        const QSize covering = whole.size().scaled(pixels, Qt::KeepAspectRatioByExpanding);
        // Alpha images are compared premultiplied and opaque ones as RGB32, so both hold 4 bytes
        // per pixel.
        const QImage::Format format =
            whole.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        QImage expected = whole.convertToFormat(format);
        // The expected image is never enlarged: when the cover is at least as wide as the file,
        // the whole converted file is the expectation. A new QImage's memory is uninitialised,
        // hence the fill before painting.
        if (covering.width() < whole.width()) {
            expected = QImage(covering, format);
            expected.fill(Qt::transparent);
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(covering)), whole);
            painter.end();
        }
        // Drawn at the size asked for, in points, whether reduced or not: Qt's reader also
        // gives a file named "@2x" the ratio 2 a screen of ratio 2 shows it at.
        const qreal expectedRatio = ratio * expected.width() / pixels.width();
        const LaunchImage::SharedImage shown = LaunchImage::imageCovering(name, pixels, ratio);
        // Restored before the comparisons, so a failing QCOMPARE, which returns at once, doesn't
        // leave the bundle on m_dir for later tests.
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        QCOMPARE(shown->format(), expected.format());
        QCOMPARE(shown->size(), expected.size());
        QCOMPARE(shown->devicePixelRatio(), expectedRatio);
        // Resolution metadata must match the expected image's as well.
        QCOMPARE(shown->dotsPerMeterX(), expected.dotsPerMeterX());
        // Compared byte for byte, row by row, over width × 4 bytes, the pixel data of a row in
        // either format.
        const auto rowBytes = size_t(expected.width()) * 4;
        for (int y = 0; y < expected.height(); ++y) {
            QVERIFY2(std::memcmp(shown->constScanLine(y), expected.constScanLine(y), rowBytes) == 0,
                     qPrintable(QStringLiteral("row %1 differs").arg(y)));
        }
    }

    // The two launch screens hold the same decode; once neither holds it, it is let go.
    void screensShareOneDecodeWhileTheyHoldIt()
    {
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        const QString name = QStringLiteral("welcome_320x568-568h@2x.png");
        LaunchImage::SharedImage root = LaunchImage::imageCovering(name, QSize(320, 568), 1);
        LaunchImage::SharedImage welcome = LaunchImage::imageCovering(name, QSize(320, 568), 1);
        // Two requests for the same name, pixel size and ratio share one decoded image.
        QCOMPARE(welcome, root);
        // A different pixel size is a separate decode.
        QVERIFY(LaunchImage::imageCovering(name, QSize(160, 284), 1) != root);
        const qint64 key = root->cacheKey();
        root.reset();
        // While welcome still holds the image, a new request returns the same decode, with the
        // same cache key.
        QCOMPARE(LaunchImage::imageCovering(name, QSize(320, 568), 1)->cacheKey(), key);
        welcome.reset();
        // With no holder left the image is decoded afresh, so the key differs.
        QVERIFY(LaunchImage::imageCovering(name, QSize(320, 568), 1)->cacheKey() != key);
    }

    void orientationMask_data()
    {
        QTest::addColumn<QJsonValue>("rotation"); // undefined: absent
        QTest::addColumn<int>("mask");
        // Absent, false and text all give mask 2; true and the number 1 both give 26.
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
        // A minimal config in which only the rotation feature varies; the other keys are fixed,
        // with keys and settings left empty.
        file.write(QJsonDocument(QJsonObject{{"development", true},
                                             {"endpoint", "local"},
                                             {"keys", QJsonObject{}},
                                             {"features", features},
                                             {"settings", QJsonObject{}}})
                       .toJson());
        file.close();
        // The temporary bundle lives only in this scope, so the root is set back to the source
        // bundle at the end.
        pt::Bundle::main().setRoot(bundle.path());
        ConfigService::shared().reset();
        ConfigService::shared().loadConfig();

        const PulsetideNavigationController navigation;
        QCOMPARE(navigation.supportedInterfaceOrientations(), mask);
        // Asked afresh every time: a later configuration answers differently.
        ConfigService::shared().reset();
        // After a reset without a reload the answer falls back to 2, the same as with no rotation
        // feature.
        QCOMPARE(navigation.supportedInterfaceOrientations(), 2);
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
    }
};

// QTEST_MAIN creates a GUI application, which these tests need because they paint and grab views.
QTEST_MAIN(TestLaunchImage)
#include "tst_launchimage.moc"
