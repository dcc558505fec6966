#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageEffects.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "Services/Brand/AppearanceUIButton.h"
#include "Services/Brand/Theme.h"
#include "StyleFixture.h"

#include <QSet>
#include <QTest>

using namespace pt;
using pt::test::expectedColor;
using pt::test::expectedFont;

namespace {

// One row of the label table: the selector, and the font and colour strings handed to expectedFont
// and expectedColor.
struct LabelRow
{
    // Written as "#name" for an identifier, ".name" for a class, or the bare kind ("UILabel");
    // splitSelector turns it into the theming call's arguments, and it also names the QTest row.
    const char *selector;
    // Font in the fixture's notation, a family word and a pixel size, for example "bold 15".
    const char *font;
    const char *color; // the text colour the label ends with ("UILabel" gives "#333333")
};

// Every label style with the font and colour it gives.
const LabelRow kLabelRows[] = {
    {"UILabel", "text 15", "#333333"},
    {".title", "bold 15", "#333333"},
    {".large_title", "text 25", "#333333"},
    {"#essentials_detail_loading_message", "text 20", "white"},
    {"#essentials_detail_header_title", "text 19", "white"},
    {"#essentials_detail_header_duration", "text 15", "white"},
    {"#essentials_detail_routine_position", "text 21", "#999999"},
    {"#essentials_detail_routine_title", "text 17", "#3f3f3f"},
    {"#essentials_detail_routine_duration", "text 15", "#999999"},
    {"#essentials_detail_routine_track", "text 17", "#999999"},
    {"#essentials_detail_guide_icon", "icon 23", "#999999"},
    {"#essentials_detail_guide_title", "text 17", "#3f3f3f"},
    {"#essentials_exercise_header_title", "text 19", "white"},
    {"#essentials_exercise_header_track", "text 15", "white"},
    {"#playlist_position", "text 21", "white"},
    {"#playlist_title", "text 17", "white"},
    {"#playlist_duration", "text 15", "white"},
    {".transparent", "text 19", "white"},
    {".transparent_icon", "icon 23", "white"},
    {".transparent_highlighted", "text 19", "white@0.6"},
    {".transparent_icon_highlighted", "icon 23", "white@0.6"},
    {"#audio_track_title", "text 24", "white"},
    {"#audio_track_time", "text 60", "white"},
    {".dock_icon", "icon 25", "primary"},
    {".dock_text", "text 15", "primary"},
    {".dock_icon_selected", "icon 25", "primary@0.6"},
    {".dock_text_selected", "text 15", "primary@0.6"},
};

// "#word" is an identifier, ".word" a class, anything else the kind alone.
std::pair<std::optional<QString>, std::optional<QString>> splitSelector(const QString &selector)
{
    // For example "#playlist_title" gives the identifier "playlist_title" and no class, because
    // mid(1) drops the leading sign.
    if (selector.startsWith(QLatin1Char('#')))
        return {selector.mid(1), std::nullopt};
    if (selector.startsWith(QLatin1Char('.')))
        return {std::nullopt, selector.mid(1)};
    // A bare kind such as "UILabel" passes neither an identifier nor a class, so the label gets
    // only the kind's style.
    return {std::nullopt, std::nullopt};
}

// The data tables hold plain strings, so an empty string stands for "no identifier" or "no class"
// and becomes std::nullopt here.
std::optional<QString> word(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Only family, pixel size and boldness are compared, so other font settings are not checked. A
// failing QCOMPARE returns from this helper only; the failure is still recorded, but the caller
// keeps running.
void compareFont(const QFont &actual, const QString &expectedText)
{
    const auto expected = expectedFont(expectedText);
    QCOMPARE(actual.family(), expected.family);
    QCOMPARE(actual.pixelSize(), expected.pixelSize);
    QCOMPARE(actual.bold(), expected.bold);
}

// "none" for no image of the state's own; otherwise the one-colour image's colour.
void compareBackground(const Button &button, ControlState state, const QString &expected)
{
    const QImage image = button.backgroundImage(state);
    if (expected == QLatin1String("none")) {
        QVERIFY(image.isNull());
        return;
    }
    QVERIFY(!image.isNull());
    // Theme backgrounds are expected to be 1x1 solid images. rgba() includes alpha, so a colour
    // and its "@0.6" variant compare unequal.
    QCOMPARE(image.size(), QSize(1, 1));
    QCOMPARE(image.pixelColor(0, 0).rgba(), expectedColor(expected).rgba());
}

} // namespace

class TestStyleTables : public QObject
{
    Q_OBJECT

    std::unique_ptr<pt::test::StyleBundle> m_bundle;

private Q_SLOTS:
    // Runs before every test function, and before every data row, so each test works with a new
    // bundle.
    void init() { m_bundle = std::make_unique<pt::test::StyleBundle>(); }
    // Runs after every test function and drops the bundle before the next init.
    void cleanup() { m_bundle.reset(); }

    void labelStyles_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("color");
        // The selector is also used as the row name, so a failing row is reported by its selector.
        for (const LabelRow &row : kLabelRows)
            QTest::newRow(row.selector)
                << QString::fromLatin1(row.selector) << QString::fromLatin1(row.font)
                << QString::fromLatin1(row.color);
    }
    void labelStyles()
    {
        QFETCH(QString, selector);
        QFETCH(QString, font);
        QFETCH(QString, color);
        Label label;
        const auto [identifier, clazz] = splitSelector(selector);
        // Starts from a default Label, so any font or colour that differs from the table shows
        // what the theme did or failed to set.
        BrandService::shared().themeLabelWithIdentifierWithClass(&label, identifier, clazz);
        compareFont(label.font(), font);
        // Comparing rgba() makes the alpha part of the check, which separates rows such as
        // ".dock_icon" and ".dock_icon_selected".
        QCOMPARE(label.textColor().rgba(), expectedColor(color).rgba());
    }

    // Guards both directions: a theme entry with no row, or a row with no entry, makes the sets
    // differ.
    void labelTableHoldsExactlyTheListedSelectors()
    {
        QSet<QString> listed;
        for (const LabelRow &row : kLabelRows)
            listed.insert(QString::fromLatin1(row.selector));
        const auto keys = BrandService::shared().theme()->labelThemes.keys();
        // Duplicate selectors in kLabelRows would collapse in the set, so this comparison cannot
        // detect them.
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()), listed);
    }

    void buttonStyles_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("clazz");
        QTest::addColumn<QString>("font");
        // Effective title colours and backgrounds for normal, highlighted, disabled; a state
        // without its own value shows the normal one.
        QTest::addColumn<QStringList>("titleColors");
        // Each list must hold exactly three entries, in the order of the states array in
        // buttonStyles, or the index there goes out of range.
        QTest::addColumn<QStringList>("backgrounds");

        // Title colour for button classes whose title does not change with the state.
        const QStringList white{"white", "white", "white"};
        // The icon-like classes dim the title for highlighted and disabled.
        const QStringList dimmedWhite{"white", "white@0.6", "white@0.3"};
        // None of the three states has a background image of its own.
        const QStringList none{"none", "none", "none"};
        // Both strings are empty, so word() passes std::nullopt for identifier and class and only
        // the kind's style applies.
        QTest::newRow("kind only") << ""
                                   << ""
                                   << "text 20" << white << none;
        QTest::newRow("primary") << ""
                                 << "primary"
                                 << "text 20" << white
                                 << QStringList{"primary", "primary@0.6", "primary@0.3"};
        QTest::newRow("secondary")
            << ""
            << "secondary"
            << "text 20" << white << QStringList{"secondary", "secondary@0.6", "secondary@0.3"};
        QTest::newRow("generic") << ""
                                 << "generic"
                                 << "text 20" << white
                                 << QStringList{"#b5b5b5", "#b5b5b5@0.6", "#b5b5b5@0.3"};
        QTest::newRow("icon") << ""
                              << "icon"
                              << "icon 27" << dimmedWhite << none;
        QTest::newRow("icon_small") << ""
                                    << "icon_small"
                                    << "icon 21" << dimmedWhite << none;
        QTest::newRow("audio_small") << ""
                                     << "audio_small"
                                     << "icon 44" << dimmedWhite << none;
        QTest::newRow("audio_large") << ""
                                     << "audio_large"
                                     << "icon 60" << dimmedWhite << none;
        QTest::newRow("loading") << ""
                                 << "loading"
                                 << "text 20" << white << QStringList{"clear", "clear", "clear"};
        QTest::newRow("video_play") << ""
                                    << "video_play"
                                    << "icon 23" << white << none;
        // Identifier and class together: compared with the "secondary" row, font, title colours
        // and backgrounds all change, so the identifier's values take over where both set one.
        QTest::newRow("welcome_skip over secondary")
            << "welcome_skip"
            << "secondary"
            << "text 17" << QStringList{"#333333", "#333333", "#333333"}
            << QStringList{"e3e8ea", "e3e8ea@0.6", "e3e8ea@0.3"};
    }
    void buttonStyles()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, clazz);
        QFETCH(QString, font);
        QFETCH(QStringList, titleColors);
        QFETCH(QStringList, backgrounds);
        Button button(QStringLiteral("Go"));
        // word() maps the empty strings in the data rows to std::nullopt.
        BrandService::shared().themeButtonWithIdentifierWithClass(&button, word(identifier),
                                                                  word(clazz));

        // What the kind gives every button.
        QCOMPARE(button.cornerRadius(), 4.0);
        QVERIFY(button.clipsToBounds());
        QVERIFY(!button.adjustsImageWhenHighlighted());
        QVERIFY(!button.adjustsImageWhenDisabled());

        compareFont(button.titleFont(), font);
        const ControlState states[] = {ControlState::Normal, ControlState::Highlighted,
                                       ControlState::Disabled};
        // i indexes states, titleColors and backgrounds in parallel: 0 is normal, 1 highlighted, 2
        // disabled.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(button.titleColor(states[i]).rgba(), expectedColor(titleColors[i]).rgba());
            // A state expected as "none" must return a null image, not the normal one.
            compareBackground(button, states[i], backgrounds[i]);
        }
    }

    // The "loading" class must change the border colour without touching the border width the
    // Button already had.
    void loadingSetsOnlyTheBorderColour()
    {
        Button button;
        // Recorded before theming, so the later comparison does not depend on what a default
        // Button's width is.
        const qreal widthBefore = button.borderWidth();
        BrandService::shared().themeButtonWithClass(&button, QStringLiteral("loading"));
        QCOMPARE(button.borderColor().rgba(), expectedColor(QStringLiteral("#333")).rgba());
        QCOMPARE(button.borderWidth(), widthBefore);
    }

    // The title label's own text colour is set to red first, so a white result shows the theme
    // writes to the label itself.
    void videoPlayColoursTheTitleLabelItself()
    {
        Button button(QStringLiteral("P"));
        button.titleLabel()->setTextColor(Qt::red);
        BrandService::shared().themeButtonWithClass(&button, QStringLiteral("video_play"));
        QCOMPARE(button.titleLabel()->textColor(), QColor(Qt::white));
    }

    void textFieldStyle()
    {
        TextField field;
        // A default TextField is themed with no identifier or class, so every value checked comes
        // from the kind's style.
        BrandService::shared().themeTextField(&field);
        QCOMPARE(field.tintColor(), expectedColor(QStringLiteral("primary")));
        QVERIFY(field.clipsToBounds());
        QCOMPARE(field.cornerRadius(), 4.0);
        compareFont(field.font(), QStringLiteral("text 15"));
        QCOMPARE(field.backgroundColor(), expectedColor(QStringLiteral("#f9f9f9")));
        QCOMPARE(field.borderColor(), expectedColor(QStringLiteral("#bfbfbf")));
        QCOMPARE(field.borderWidth(), 1.0);
    }

    // One row per navigation style: the kind alone, and the "transparent" and "black" classes.
    void navigationStyles_data()
    {
        QTest::addColumn<QString>("clazz");
        QTest::addColumn<QString>("tint");
        QTest::addColumn<QString>("titleColor");
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<int>("barStyle");
        QTest::addColumn<QString>("background"); // "none" or the one-colour image's colour

        // The kind alone keeps an opaque bar and adds no background image.
        QTest::newRow("kind only")
            << ""
            << "primary"
            << "#333333" << false << int(NavigationBar::BarStyle::Default) << "none";
        QTest::newRow("transparent")
            << "transparent"
            << "white"
            << "white" << true << int(NavigationBar::BarStyle::Black) << "clear";
        QTest::newRow("black") << "black"
                               << "black"
                               << "black" << true << int(NavigationBar::BarStyle::Default)
                               << "clear";
    }
    void navigationStyles()
    {
        QFETCH(QString, clazz);
        QFETCH(QString, tint);
        QFETCH(QString, titleColor);
        QFETCH(bool, translucent);
        QFETCH(int, barStyle);
        QFETCH(QString, background);

        // The bar starts hidden, with no shadow image and a red background, so each check below
        // shows something the theme changed.
        NavigationController navigation;
        navigation.setNavigationBarHidden(true, false);
        NavigationBar *bar = navigation.navigationBar();
        bar->setShadowImage(std::nullopt);
        bar->setBackgroundImage(ImageEffects::solidImage(Qt::red));
        // Called with no animation, no identifier and the row's class, or none for the kind-only
        // row.
        BrandService::shared().themeNavigationAnimatedWithIdentifierWithClass(
            &navigation, false, std::nullopt, word(clazz));

        QVERIFY(!navigation.isNavigationBarHidden());
        // Only the toolbar background's alpha is checked; it must be fully transparent.
        QCOMPARE(navigation.toolbar()->backgroundColor().alpha(), 0);
        QCOMPARE(bar->tintColor().rgba(), expectedColor(tint).rgba());
        // The see-through styles recolour the title but keep the kind's font.
        compareFont(*bar->titleTextAttributes().font, QStringLiteral("text 21"));
        QCOMPARE(bar->titleTextAttributes().color.rgba(), expectedColor(titleColor).rgba());
        QCOMPARE(bar->isTranslucent(), translucent);
        // barStyle travels as an int in the data table, so the enum is cast to int for the
        // comparison.
        QCOMPARE(int(bar->barStyle()), barStyle);
        QVERIFY(bar->shadowImage().has_value()); // an empty image: no hairline
        QVERIFY(bar->shadowImage()->isNull());
        // For "none" the red image set above must be gone, so the theme clears the background and
        // does not merely leave it alone.
        if (background == QLatin1String("none")) {
            QVERIFY(bar->backgroundImage().isNull());
        } else {
            // Only the top-left pixel is read, so the background image's size is not checked.
            QCOMPARE(bar->backgroundImage().pixelColor(0, 0).rgba(),
                     expectedColor(background).rgba());
        }
    }

    void barButtonItemStyles_data()
    {
        QTest::addColumn<QString>("clazz");
        QTest::addColumn<QString>("font");
        QTest::newRow("icon") << "icon"
                              << "icon 27";
        QTest::newRow("text") << "text"
                              << "text 21";
    }
    void barButtonItemStyles()
    {
        QFETCH(QString, clazz);
        QFETCH(QString, font);
        BarButtonItem item(QStringLiteral("x"));
        // Attributes with a colour but no font are set first, so the has_value check below shows
        // the theme added a font.
        item.setTitleTextAttributes(TextAttributes{std::nullopt, Qt::red}, ControlState::Normal);
        // No identifier is given; the class string converts to the optional the call takes.
        BrandService::shared().themeBarButtonItemWithIdentifierWithClass(&item, std::nullopt,
                                                                         clazz);
        const TextAttributes attributes = item.titleTextAttributes(ControlState::Normal);
        QVERIFY(attributes.font.has_value());
        compareFont(*attributes.font, font);
    }

    // setTitleFont changes the title label's font only when the new font differs from the one last
    // passed to setTitleFont.
    void appearanceButtonTakesOnlyANewFont()
    {
        AppearanceUIButton button(QStringLiteral("Go"));
        QFont first(pt::test::kTextFamily);
        first.setPixelSize(30);
        button.setTitleFont(first);
        // The first call always applies, because no earlier font was stored.
        QCOMPARE(button.titleLabel()->font(), first);

        // The same font again is no change, even when the label was given another meanwhile.
        QFont other = first;
        other.setPixelSize(12);
        button.titleLabel()->setFont(other);
        // first equals the stored font, so the label keeps other even though the label itself now
        // shows something different.
        button.setTitleFont(first);
        QCOMPARE(button.titleLabel()->font(), other);

        // QObject::setProperty returns true only for a declared property, so this also proves
        // titleFont is a Q_PROPERTY of the button.
        QVERIFY(button.setProperty("titleFont", QVariant::fromValue(other)));
        // other differs from the stored first, so it is applied; the getter returns the font now
        // stored.
        QCOMPARE(button.titleFont(), other);
        QCOMPARE(button.titleLabel()->font(), other);
    }
};

// QTEST_MAIN builds a GUI-capable application object before running the private slots above.
QTEST_MAIN(TestStyleTables)
#include "tst_styletables.moc"
