/*
 * Tests the UI helpers: image tinting, the legacy-system bounds and status bar orientation, the
 * HTML page template and ordered bar button collections. The screen, device version, status bar
 * orientation and Legacy's cached check are shared state, so cleanup puts all four back after each
 * test function. Legacy caches its system check, which is why the bounds test resets it after
 * setting the version and before reading the bounds. The tinting tests trace exact pixel values
 * through colorizeImageWithColor to pin down its blending.
 */
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/Screen.h"
#include "Utility/UI/HtmlPageTemplate.h"
#include "Utility/UI/InterfaceOrientation.h"
#include "Utility/UI/Legacy.h"
#include "Utility/UI/MultipleButtonsAddition.h"
#include "Utility/UI/PulsetideImageUtility.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

// Needed so InterfaceOrientation can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(InterfaceOrientation)

class TestUtilityUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function: resets the screen, restores version 17.0, drops any set
    // orientation and clears Legacy's cached check.
    void cleanup()
    {
        pt::Screen::main().reset();
        pt::Device::current().setSystemVersion(QStringLiteral("17.0"));
        StatusBar::resetOrientation();
        Legacy::resetForTests();
    }

    void colorizeTintsEveryPixelExactly()
    {
        // One image, four kinds of pixel: white, grey, half-transparent white, transparent.
        QImage image(4, 1, QImage::Format_ARGB32);
        image.setPixelColor(0, 0, Qt::white);
        image.setPixelColor(1, 0, QColor(128, 128, 128));
        image.setPixelColor(2, 0, QColor(255, 255, 255, 128));
        image.setPixelColor(3, 0, Qt::transparent);

        const QImage out =
            PulsetideUtility::colorizeImageWithColor(image, QColor(0xdd, 0xdd, 0xdd));
        QCOMPARE(out.size(), QSize(4, 1));
        QCOMPARE(out.devicePixelRatio(), 1.0);
        // Opaque pixels take the tint scaled by their own colour: white gives the tint itself,
        // grey 128 gives 221×128/255 ≈ 111.
        QCOMPARE(out.pixelColor(0, 0), QColor(0xdd, 0xdd, 0xdd));
        QCOMPARE(out.pixelColor(1, 0), QColor(111, 111, 111));
        // Half-covered: the image is drawn over the half-covered tint, so the edge comes out
        // more opaque (0.5 + 0.5 - 0.25) and lighter than the tint alone.
        QCOMPARE(out.pixelColor(2, 0), QColor(232, 232, 232, 192));
        // A fully transparent pixel stays fully transparent.
        QCOMPARE(out.pixelColor(3, 0).alpha(), 0);

        // Black at 0.2 alpha, as artwork behind class headers is darkened.
        const QImage dark = PulsetideUtility::colorizeImageWithColor(image, QColor(0, 0, 0, 51));
        // Black at alpha 51, that is 0.2, over white leaves 255 × 0.8 = 204.
        QCOMPARE(dark.pixelColor(0, 0), QColor(204, 204, 204));
    }

    void colorizeDrawsAtPointSizeAndScaleOne()
    {
        QImage image(4, 2, QImage::Format_ARGB32);
        image.fill(Qt::white);
        image.setDevicePixelRatio(2.0);
        const QImage out = PulsetideUtility::colorizeImageWithColor(image, Qt::red);
        // A 4 by 2 image at ratio 2 is 2 by 1 in points, and the result is drawn at that size with
        // ratio 1.
        QCOMPARE(out.size(), QSize(2, 1));
        QCOMPARE(out.devicePixelRatio(), 1.0);
        QCOMPARE(out.pixelColor(1, 0), QColor(Qt::red));
        // A null image gives a null result.
        QVERIFY(PulsetideUtility::colorizeImageWithColor(QImage(), Qt::red).isNull());
    }

    void legacyBoundsFollowTheStatusBar_data()
    {
        QTest::addColumn<QString>("systemVersion");
        QTest::addColumn<InterfaceOrientation>("orientation");
        QTest::addColumn<QSizeF>("expected");
        // The screen is 320 by 568 points; only the landscape rows on 7.1 swap it to 568 by 320.
        const QSizeF portrait(320, 568), landscape(568, 320);
        QTest::newRow("7.1 landscape right swaps")
            << "7.1" << InterfaceOrientation::LandscapeRight << landscape;
        QTest::newRow("7.1 landscape left swaps")
            << "7.1" << InterfaceOrientation::LandscapeLeft << landscape;
        QTest::newRow("7.1 portrait keeps") << "7.1" << InterfaceOrientation::Portrait << portrait;
        QTest::newRow("7.1 upside down keeps")
            << "7.1" << InterfaceOrientation::PortraitUpsideDown << portrait;
        QTest::newRow("7.1 unknown keeps") << "7.1" << InterfaceOrientation::Unknown << portrait;
        // 7.1.2 is treated like 7.1, while 8.0 and 17.0 keep portrait bounds in landscape.
        QTest::newRow("7.1.2 reads as 7.1")
            << "7.1.2" << InterfaceOrientation::LandscapeRight << landscape;
        QTest::newRow("8.0 landscape keeps")
            << "8.0" << InterfaceOrientation::LandscapeRight << portrait;
        QTest::newRow("17.0 landscape keeps")
            << "17.0" << InterfaceOrientation::LandscapeLeft << portrait;
    }

    void legacyBoundsFollowTheStatusBar()
    {
        QFETCH(QString, systemVersion);
        QFETCH(InterfaceOrientation, orientation);
        QFETCH(QSizeF, expected);
        pt::Screen::main().setSize(QSizeF(320, 568));
        pt::Device::current().setSystemVersion(systemVersion);
        StatusBar::setOrientation(orientation);
        // The legacy check is cached, so it is reset after the version is set, or the previous
        // row's answer would be used.
        Legacy::resetForTests();
        const QRectF bounds = Legacy::boundsRotatedWithStatusBar();
        QCOMPARE(bounds.topLeft(), QPointF(0, 0));
        QCOMPARE(bounds.size(), expected);
    }

    void legacyTestIsComputedOncePerProcess()
    {
        pt::Device::current().setSystemVersion(QStringLiteral("7.1"));
        Legacy::resetForTests();
        QVERIFY(Legacy::isLegacySystem());
        // A later change of the device's answer is not read again.
        pt::Device::current().setSystemVersion(QStringLiteral("9.0"));
        // Still true after the change to 9.0, since the cached answer is kept until resetForTests.
        QVERIFY(Legacy::isLegacySystem());
    }

    void statusBarFollowsTheScreenShapeUntilSet()
    {
        pt::Screen::main().setSize(QSizeF(568, 320));
        // With no orientation set, a screen wider than tall reads as LandscapeRight and a taller
        // one as Portrait; an explicit setOrientation then takes over.
        QCOMPARE(StatusBar::orientation(), InterfaceOrientation::LandscapeRight);
        pt::Screen::main().setSize(QSizeF(320, 568));
        QCOMPARE(StatusBar::orientation(), InterfaceOrientation::Portrait);
        StatusBar::setOrientation(InterfaceOrientation::LandscapeLeft);
        QCOMPARE(StatusBar::orientation(), InterfaceOrientation::LandscapeLeft);
    }

    void htmlPageTemplateWrapsTheBodyInOneStyleBlock()
    {
        const QString expected = QStringLiteral("<style type=\"text/css\">\n"
                                                "      body {\n"
                                                "        font-size: 15px;\n"
                                                "        font-family: Brand Sans;\n"
                                                "        color: #333;\n"
                                                "      }\n"
                                                "    </style><p>%@ %1 50%</p>");
        // Placeholders in the body stay literal: it is filled by plain replacement.
        QCOMPARE(HtmlPageTemplate::filled(QStringLiteral("Brand Sans"),
                                          QStringLiteral("<p>%@ %1 50%</p>")),
                 expected);
        // An empty body leaves the template ending right at the closing style tag.
        QVERIFY(HtmlPageTemplate::filled(QStringLiteral("F"), QString())
                    .endsWith(QStringLiteral("</style>")));

        // The style block styles the body and is not shown as text.
        const auto document = HtmlPageTemplate::document(QStringLiteral("<p>Hello</p>"));
        QCOMPARE(document->toPlainText().trimmed(), QStringLiteral("Hello"));
        QTextBlock block = document->begin();
        // Leading blocks holding only whitespace are skipped to reach the first visible text.
        while (block.isValid() && block.text().trimmed().isEmpty())
            block = block.next();
        QVERIFY(block.isValid() && !block.begin().atEnd());
        const QTextCharFormat format = block.begin().fragment().charFormat();
        // The #333 colour from the style block reaches the Hello text.
        QCOMPARE(format.foreground().color(), QColor(0x33, 0x33, 0x33));
    }

    void barButtonCollectionsAreOrderedByTag()
    {
        pt::NavigationItem navigationItem;
        QList<pt::BarButtonItem *> items;
        // Tags are given out of order, 3, 1, 2, so the sort by tag is visible.
        for (int tag : {3, 1, 2}) {
            auto *item = new pt::BarButtonItem(QString::number(tag), &navigationItem);
            item->setTag(tag);
            items << item;
        }
        auto titles = [](const QList<pt::BarButtonItem *> &list) {
            QStringList out;
            for (const auto *item : list)
                out << item->title();
            return out;
        };
        MultipleButtonsAddition::setRightBarButtonItemsCollection(&navigationItem, items);
        QCOMPARE(titles(MultipleButtonsAddition::rightBarButtonItemsCollection(&navigationItem)),
                 QStringList({"1", "2", "3"}));
        // Setting the collection also sets the navigation item's right items in the same order and
        // leaves the left ones empty.
        QCOMPARE(titles(navigationItem.rightBarButtonItems()), QStringList({"1", "2", "3"}));
        QVERIFY(navigationItem.leftBarButtonItems().isEmpty());

        // The same list can back the left side, again sorted by tag.
        MultipleButtonsAddition::setLeftBarButtonItemsCollection(&navigationItem, items);
        QCOMPARE(titles(MultipleButtonsAddition::leftBarButtonItemsCollection(&navigationItem)),
                 QStringList({"1", "2", "3"}));
    }
};

QTEST_MAIN(TestUtilityUi)
#include "tst_utility_ui.moc"
