/*
 * Tests how BrandService styles controls from its Theme tables and sets the global bar appearance.
 * Each control is styled by walking a selector chain built from its kind, optional identifier and
 * optional class, running the matching block of that kind's table for each selector in order, so
 * later, more specific entries overwrite earlier ones. Tests load a brand through StyleBundle,
 * sometimes swap in a recording table with setTheme, and check either the recorded order or the
 * styled values; cleanup resets the appearance and reloads the brand's tables after every test.
 * applyBrand is checked for tint, fonts and a back indicator drawn in the primary colour, and
 * BrandSetupService for the startup path.
 */
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageEffects.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "Services/Brand/BrandSetupService.h"
#include "Services/Brand/Theme.h"
#include "StyleFixture.h"

#include <QTest>

using namespace pt;
using pt::test::expectedColor;
using pt::test::StyleBundle;

namespace {

// Data columns are plain strings, so this marker stands for "no value"; optionalWord maps it to
// nullopt while an empty string stays a present but empty word.
const QString kNone = QStringLiteral("<none>");

std::optional<QString> optionalWord(const QString &text)
{
    return text == kNone ? std::nullopt : std::optional<QString>(text);
}

// A picture whose left half is filled: easy to check pixel by pixel once drawn.
const QByteArray kLeftHalfSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                                "<path d=\"M0 0 h5 v10 H0 z\"/></svg>";

// The back-indicator picture is named after the icon family, here "DejaVu Serif-back.svg"; leaving
// it out lets missingPictureLeavesNoIndicator check the case with no picture.
QHash<QString, QByteArray> brandFiles(bool withBackIndicator)
{
    QHash<QString, QByteArray> files{{QStringLiteral("customer.json"), pt::test::kStyleCustomer},
                                     {QStringLiteral("fonts.json"), pt::test::kStyleFonts}};
    if (withBackIndicator)
        files.insert(pt::test::kIconFamily + QStringLiteral("-back.svg"), kLeftHalfSvg);
    return files;
}

// Tables whose every block writes its selector into a log, to see which ran and in what order.
std::shared_ptr<Theme> recordingTheme(QStringList &log, const QStringList &selectors)
{
    // Every table is emptied first so only the recorded selectors can match, whatever a new Theme
    // starts with.
    auto theme = std::make_shared<Theme>();
    theme->buttonThemes.clear();
    theme->labelThemes.clear();
    theme->textFieldThemes.clear();
    theme->navigationThemes.clear();
    theme->barButtonItemThemes.clear();
    for (const QString &selector : selectors) {
        // The blocks hold the test's local log by reference, so they must not run after that test
        // returns.
        theme->buttonThemes.insert(selector, [&log, selector](Button *) { log << selector; });
        theme->labelThemes.insert(selector, [&log, selector](Label *) { log << selector; });
        theme->textFieldThemes.insert(selector, [&log, selector](TextField *) { log << selector; });
        theme->barButtonItemThemes.insert(selector,
                                          [&log, selector](BarButtonItem *) { log << selector; });
        theme->navigationThemes.insert(selector,
                                       [&log, selector](NavigationController *, bool animated) {
                                           // Navigation blocks note the animated flag, so the test
                                           // also sees that the flag reaches each block.
                                           log << selector + (animated ? " animated" : "");
                                       });
    }
    return theme;
}

} // namespace

class TestStyleEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test: appearance goes back to empty and the brand's own tables replace any
    // recording table a test installed.
    void cleanup()
    {
        StyleBundle::resetAppearance();
        BrandService::shared().loadTheme();
    }

    void selectorChain_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("clazz");
        QTest::addColumn<QStringList>("expected");
        // With both words the chain runs from least to most specific: kind, class, kind with
        // class, identifier, kind with identifier, identifier with class, and all three, seven
        // selectors in all.
        QTest::newRow("identifier and class") << "welcome_skip"
                                              << "secondary"
                                              << QStringList{"UIButton",
                                                             ".secondary",
                                                             "UIButton.secondary",
                                                             "#welcome_skip",
                                                             "UIButton#welcome_skip",
                                                             "#welcome_skip.secondary",
                                                             "UIButton#welcome_skip.secondary"};
        QTest::newRow("only class")
            << kNone << "primary" << QStringList{"UIButton", ".primary", "UIButton.primary"};
        QTest::newRow("only identifier")
            << "welcome_skip" << kNone
            << QStringList{"UIButton", "#welcome_skip", "UIButton#welcome_skip"};
        QTest::newRow("neither") << kNone << kNone << QStringList{"UIButton"};
        // An empty identifier is still present, so it adds "#" and "UIButton#" instead of being
        // skipped like a missing one.
        QTest::newRow("empty identifier")
            << "" << kNone << QStringList{"UIButton", "#", "UIButton#"};
    }
    void selectorChain()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, clazz);
        QFETCH(QStringList, expected);
        QCOMPARE(BrandService::selectorChainForTypeIdentifierClazz(
                     QStringLiteral("UIButton"), optionalWord(identifier), optionalWord(clazz)),
                 expected);
    }

    void everyKindRunsItsOwnTableInChainOrder_data()
    {
        QTest::addColumn<QString>("kind");
        const char *kinds[] = {"UIButton", "UILabel", "UITextField", "UIBarButtonItem",
                               "UINavigationController"};
        for (const char *kind : kinds)
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void everyKindRunsItsOwnTableInChainOrder()
    {
        QFETCH(QString, kind);
        StyleBundle bundle;
        QStringList log;
        // Entries for the chain of every kind, registered out of order, plus ones that
        // must not match: another kind's and a class the control does not ask for.
        QStringList selectors = {QStringLiteral("#i.c"), QStringLiteral(".c"),
                                 QStringLiteral(".other"), QStringLiteral("#i"),
                                 QStringLiteral("UISwitch")};
        for (const char *name :
             {"UIButton", "UILabel", "UITextField", "UIBarButtonItem", "UINavigationController"}) {
            const QString k = QString::fromLatin1(name);
            selectors << k << k + ".c" << k + "#i" << k + "#i.c";
        }
        // Replaces the tables the fixture just loaded from the brand, so only recording blocks can
        // run.
        BrandService::shared().setTheme(recordingTheme(log, selectors));

        const QString i = QStringLiteral("i");
        const QString c = QStringLiteral("c");
        auto &brand = BrandService::shared();
        Button button;
        Label label;
        TextField field;
        BarButtonItem item;
        NavigationController navigation;
        // Exactly one control is styled; every kind has entries with the same shape, so any block
        // from another kind's table would show up in the log.
        if (kind == QLatin1String("UIButton"))
            brand.themeButtonWithIdentifierWithClass(&button, i, c);
        else if (kind == QLatin1String("UILabel"))
            brand.themeLabelWithIdentifierWithClass(&label, i, c);
        else if (kind == QLatin1String("UITextField"))
            brand.themeTextFieldWithIdentifierWithClass(&field, i, c);
        else if (kind == QLatin1String("UIBarButtonItem"))
            brand.themeBarButtonItemWithIdentifierWithClass(&item, i, c);
        else
            brand.themeNavigationAnimatedWithIdentifierWithClass(&navigation, true, i, c);

        // For identifier "i" and class "c" every selector of the chain is registered, so the log
        // must hold all seven in chain order, and nothing from ".other", "UISwitch" or other
        // kinds.
        QStringList expected = BrandService::selectorChainForTypeIdentifierClazz(kind, i, c);
        if (kind == QLatin1String("UINavigationController")) {
            for (QString &selector : expected)
                selector += QStringLiteral(" animated");
        }
        QCOMPARE(log, expected);
    }

    void laterStylesOverwriteAndRethemingRestores()
    {
        StyleBundle bundle;
        auto &brand = BrandService::shared();
        Label label;
        const auto transparent = QStringLiteral("transparent");
        // The "transparent" class makes the label text white; its font is kept to compare after
        // restyling.
        brand.themeLabelWithIdentifierWithClass(&label, std::nullopt, transparent);
        const QFont firstFont = label.font();
        QCOMPARE(label.textColor(), QColor(Qt::white));

        brand.themeLabelWithIdentifierWithClass(&label, std::nullopt,
                                                QStringLiteral("transparent_highlighted"));
        // Comparing packed ARGB values checks the alpha at 8-bit precision: 0.6 of 255 is 153 on
        // both sides.
        QCOMPARE(label.textColor().rgba(), expectedColor(QStringLiteral("white@0.6")).rgba());

        // Applying the first class again brings back both its font and its white text, so each
        // styling sets its values anew rather than depending on what was there.
        brand.themeLabelWithIdentifierWithClass(&label, std::nullopt, transparent);
        QCOMPARE(label.font(), firstFont);
        QCOMPARE(label.textColor(), QColor(Qt::white));
    }

    void propertiesNoStyleSetsKeepTheirValues()
    {
        StyleBundle bundle;
        auto &brand = BrandService::shared();
        Button button;
        brand.themeButtonWithClass(&button, QStringLiteral("primary"));
        brand.themeButtonWithClass(&button, QStringLiteral("icon"));
        // ".icon" sets no background: the one from ".primary" stays.
        QCOMPARE(button.backgroundImage(ControlState::Normal).pixelColor(0, 0),
                 expectedColor(QStringLiteral("primary")));
        // The ".icon" class swaps the title font to the icon family while keeping the earlier
        // background.
        QCOMPARE(button.titleFont().family(), pt::test::kIconFamily);

        // A class the table lacks leaves the kind's style alone.
        Label label;
        brand.themeLabelWithIdentifierWithClass(&label, std::nullopt,
                                                QStringLiteral("field_label"));
        // The label kind's style still applies: 15 plus the text offset of 2 gives 17 pixels, with
        // text in #333333.
        QCOMPARE(label.font().pixelSize(), 15 + pt::test::kTextOffset);
        QCOMPARE(label.textColor(), expectedColor(QStringLiteral("#333333")));
    }

    void absentControlsAndTablesChangeNothing()
    {
        StyleBundle bundle;
        auto &brand = BrandService::shared();
        // Each styling call takes a null control and must return without touching anything.
        brand.themeButton(nullptr);
        brand.themeLabel(nullptr);
        brand.themeTextField(nullptr);
        brand.themeBarButtonItem(nullptr);
        brand.themeNavigationAnimated(nullptr, false);

        // With no table, styling leaves the label's own red text in place.
        brand.setTheme(nullptr);
        Label label;
        label.setTextColor(Qt::red);
        brand.themeLabel(&label);
        QCOMPARE(label.textColor(), QColor(Qt::red));
    }

    void withoutABrandOnlyFixedValuesApply()
    {
        // Only the fonts file is present, so no brand loads: no brand font or colour can be
        // resolved, but fixed values in the tables still apply.
        StyleBundle bundle({{QStringLiteral("fonts.json"), pt::test::kStyleFonts}});
        auto &brand = BrandService::shared();
        Label label;
        const QFont before = label.font();
        brand.themeLabel(&label);
        // The label's font stays as created, while its fixed colour #333333 is still set.
        QCOMPARE(label.font(), before);
        QCOMPARE(label.textColor(), expectedColor(QStringLiteral("#333333")));

        Button button;
        brand.themeButtonWithClass(&button, QStringLiteral("primary"));
        // The primary background needs the brand's primary colour, so no image is set, yet the
        // fixed corner radius of 4 is.
        QVERIFY(button.backgroundImage(ControlState::Normal).isNull());
        QCOMPARE(button.cornerRadius(), 4.0);

        brand.applyBrand();
        // Without a brand applyBrand sets neither a back indicator nor a tint.
        QVERIFY(NavigationBar::appearance().backIndicatorImage.isNull());
        QVERIFY(!NavigationBar::appearance().tintColor.isValid());
    }

    void applyBrandSetsTheGlobalAppearance()
    {
        StyleBundle bundle(brandFiles(true));
        // Scale 2 makes the back indicator render at twice its point size.
        Screen::main().setScale(2);
        BrandService::shared().applyBrand();

        NavigationBar bar;
        // A bar created after applyBrand picks up the global appearance: tint in the primary
        // colour, title in the text family at 21 + 2 = 23 pixels, coloured #333333.
        QCOMPARE(bar.tintColor(), expectedColor(QStringLiteral("primary")));
        QCOMPARE(bar.titleTextAttributes().font->family(), pt::test::kTextFamily);
        QCOMPARE(bar.titleTextAttributes().font->pixelSize(), 21 + pt::test::kTextOffset);
        QCOMPARE(bar.titleTextAttributes().color, expectedColor(QStringLiteral("#333333")));
        QCOMPARE(bar.backIndicatorImage(), NavigationBar::appearance().backIndicatorImage);
        // One image serves as both the back indicator and its transition mask.
        QCOMPARE(bar.backIndicatorTransitionMaskImage(), bar.backIndicatorImage());

        BarButtonItem item(QStringLiteral("Done"));
        const auto itemFont = item.titleTextAttributes(ControlState::Normal).font;
        QVERIFY(itemFont.has_value());
        QCOMPARE(itemFont->family(), pt::test::kIconFamily);
        // Bar button titles use the icon family at 21 - 1 = 20 pixels; the back-button title is
        // moved 1000 points up.
        QCOMPARE(itemFont->pixelSize(), 21 + pt::test::kIconOffset);
        QCOMPARE(BarButtonItem::appearance().backButtonTitlePositionAdjustment, QPointF(0, -1000));
    }

    // The fonts wait for the first bar or item, but come from the brand applied, not from
    // whatever the brand is by then.
    void appearanceFontsComeFromTheBrandAsApplied()
    {
        StyleBundle bundle(brandFiles(true));
        BrandService::shared().applyBrand();
        // Dropping the brand after applyBrand shows that bars created later still get the fonts
        // chosen when it was applied.
        BrandService::shared().reset();

        NavigationBar bar;
        QVERIFY(bar.titleTextAttributes().font.has_value());
        QCOMPARE(bar.titleTextAttributes().font->family(), pt::test::kTextFamily);
        QCOMPARE(bar.titleTextAttributes().font->pixelSize(), 21 + pt::test::kTextOffset);
        BarButtonItem item(QStringLiteral("Done"));
        const auto itemFont = item.titleTextAttributes(ControlState::Normal).font;
        QVERIFY(itemFont.has_value());
        QCOMPARE(itemFont->family(), pt::test::kIconFamily);
    }

    void backIndicatorIsDrawnInThePrimaryColour()
    {
        StyleBundle bundle(brandFiles(true));
        Screen::main().setScale(2);
        BrandService::shared().applyBrand();
        const QImage image = NavigationBar::appearance().backIndicatorImage;

        // The indicator is 22 by 22 points, so at scale 2 it has 44 by 44 pixels with a device
        // pixel ratio of 2.
        QCOMPARE(image.size(), QSize(44, 44));
        QCOMPARE(image.devicePixelRatio(), 2.0);
        QCOMPARE(image.deviceIndependentSize(), QSizeF(22, 22));
        const QColor primary = expectedColor(QStringLiteral("primary"));
        // The picture fills its left half, scaled to the square: pixels left of column 22 take the
        // primary colour, those to the right stay fully transparent.
        QCOMPARE(image.pixelColor(5, 22), primary);
        QCOMPARE(image.pixelColor(20, 2), primary);
        QCOMPARE(image.pixelColor(24, 22).alpha(), 0);
        QCOMPARE(image.pixelColor(40, 40).alpha(), 0);

        // Running it again gives the same picture.
        BrandService::shared().applyBrand();
        // A second applyBrand renders an identical image, so applying again is harmless.
        QCOMPARE(NavigationBar::appearance().backIndicatorImage, image);
    }

    void missingPictureLeavesNoIndicator()
    {
        StyleBundle bundle(brandFiles(false));
        BrandService::shared().applyBrand();
        QVERIFY(NavigationBar::appearance().backIndicatorImage.isNull());
        QVERIFY(NavigationBar::appearance().backIndicatorTransitionMaskImage.isNull());
        // Without the picture both images stay null, but the tint is still set.
        QCOMPARE(NavigationBar::appearance().tintColor, expectedColor(QStringLiteral("primary")));
    }

    void bundledBackIndicatorIsAChevron()
    {
        // Loads the source bundle's own brand without a StyleBundle object; cleanup still resets
        // the appearance afterwards.
        StyleBundle::load(pt::test::sourceBundleDir());
        BrandService::shared().applyBrand();
        const QImage image = NavigationBar::appearance().backIndicatorImage;
        QCOMPARE(image.deviceIndependentSize(), QSizeF(22, 22));
        const QColor primary = BrandService::shared().primaryColor().value();
        // The point of the chevron at the middle of the left side; the right side stays clear.
        QCOMPARE(image.pixelColor(12, 22), primary);
        // Pixel (12, 22) sits at the chevron's point in the middle of the left side, and (36, 22)
        // is in the clear right side.
        QCOMPARE(image.pixelColor(36, 22).alpha(), 0);
    }

    void startupSeamLoadsAndApplies()
    {
        StyleBundle bundle(brandFiles(true));
        BrandService::shared().reset();
        // Both the brand and its tables are cleared, so whatever follows must come from the setup
        // service's own calls.
        BrandService::shared().setTheme(nullptr);

        BrandSetupService &setup = BrandSetupService::shared();
        // The setup service's loadConfig rebuilds the style tables as well as the brand, and
        // exposes the customer id "style" through its brand layer.
        setup.loadConfig();
        QVERIFY(BrandService::shared().theme());
        QCOMPARE(setup.brandLayer().mobileCustomerId, QStringLiteral("style"));
        setup.applyBrand();
        QCOMPARE(NavigationBar::appearance().tintColor, expectedColor(QStringLiteral("primary")));

        // Once BrandService is reset the setup service's brand layer is empty too, so it follows
        // the shared brand rather than keeping its own copy.
        BrandService::shared().reset();
        QVERIFY(setup.brandLayer().mobileCustomerId.isEmpty());
    }
};

QTEST_MAIN(TestStyleEngine)
#include "tst_styleengine.moc"
