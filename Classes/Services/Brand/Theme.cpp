/*
 * Builds the five style tables when a Theme is made. Each selector maps to a lambda that, when run
 * on a control, asks BrandService for fonts and colours at that moment and applies them. The
 * helpers here wrap optional fonts and colours so that a missing brand value leaves the control as
 * it is. They also build the shared style shapes: three-state backgrounds, white icon buttons,
 * labels, see-through bars and bar item fonts. Font and colour sources are passed as functions,
 * not values, so each run resolves them again. Every block returns at once on a null control.
 */
#include "Services/Brand/Theme.h"

#include "Platform/Core/CssColor.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageEffects.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "Services/Brand/BrandService.h"

namespace {

using pt::ControlState;

// A colour the tables write as CSS text; the texts are fixed, so they always parse.
QColor css(const QString &text)
{
    // A text that fails to parse gives an invalid QColor rather than nothing, so callers always
    // receive a colour object.
    return pt::CssColor::parse(text).value_or(QColor());
}

// Sets the alpha rather than scaling it: a colour at 0.5 given 0.6 ends at 0.6, not 0.3. An absent
// colour passes through absent, so a missing brand colour stays missing.
std::optional<QColor> withAlpha(std::optional<QColor> color, qreal alpha)
{
    if (color)
        color->setAlphaF(alpha);
    return color;
}

// Asked of BrandService on every call and not cached here; the same holds for the three lookups
// below.
std::optional<QFont> text(uint size)
{
    return BrandService::shared().textFontForSize(size);
}

std::optional<QFont> icon(uint size)
{
    return BrandService::shared().iconFontForSize(size);
}

std::optional<QColor> primary()
{
    return BrandService::shared().primaryColor();
}

std::optional<QColor> secondary()
{
    return BrandService::shared().secondaryColor();
}

// Without a brand a font or colour is nothing; the control then keeps what it has rather
// than falling back to a font or colour the brand never chose.
void setTitleFont(pt::Button *button, const std::optional<QFont> &font)
{
    if (font)
        button->setTitleFont(*font);
}

void setTitleColor(pt::Button *button, const std::optional<QColor> &color, ControlState state)
{
    if (color)
        button->setTitleColor(*color, state);
}

void setOneColorBackground(pt::Button *button, const std::optional<QColor> &color,
                           ControlState state)
{
    // The background is a solid image made from the colour and set per control state, not a plain
    // background colour.
    if (color)
        button->setBackgroundImage(pt::ImageEffects::solidImage(*color), state);
}

// Normal, pressed at 0.6 and disabled at 0.3 of the colour.
void setOneColorBackgrounds(pt::Button *button, const std::optional<QColor> &color)
{
    // A brand primary at full alpha gives Normal 1.0, Highlighted 0.6 and Disabled 0.3. Because
    // withAlpha sets the alpha, a translucent input still gets these fixed alphas. An absent
    // colour leaves all three backgrounds as they were.
    setOneColorBackground(button, color, ControlState::Normal);
    setOneColorBackground(button, withAlpha(color, 0.6), ControlState::Highlighted);
    setOneColorBackground(button, withAlpha(color, 0.3), ControlState::Disabled);
}

Theme::ButtonStyle backgroundStyle(std::function<std::optional<QColor>()> color)
{
    // The colour function runs once per styling, so primary and secondary reflect the brand at
    // that moment.
    return [color = std::move(color)](pt::Button *button) {
        if (button)
            setOneColorBackgrounds(button, color());
    };
}

// Only the font depends on the brand. Without an icon font the button keeps its font, but the
// three white title colours are still set.
Theme::ButtonStyle iconStyle(uint size)
{
    return [size](pt::Button *button) {
        if (!button)
            return;
        setTitleFont(button, icon(size));
        // A plain QColor turns into a filled optional, so each setTitleColor below always applies.
        const QColor white(Qt::white);
        setTitleColor(button, white, ControlState::Normal);
        setTitleColor(button, withAlpha(white, 0.6), ControlState::Highlighted);
        setTitleColor(button, withAlpha(white, 0.3), ControlState::Disabled);
    };
}

// A label style: a font and, unless nothing, a text colour.
Theme::LabelStyle labelStyle(std::function<std::optional<QFont>()> font,
                             std::function<std::optional<QColor>()> color = {})
{
    // Colour is left alone in two cases: when no colour function was given, or when the function
    // returns nothing.
    return [font = std::move(font), color = std::move(color)](pt::Label *label) {
        if (!label)
            return;
        if (const auto chosen = font())
            label->setFont(*chosen);
        // The empty-function test must come first, since calling an empty std::function throws
        // std::bad_function_call.
        if (color) {
            if (const auto chosen = color())
                label->setTextColor(*chosen);
        }
    };
}

std::function<std::optional<QFont>()> textFont(uint size)
{
    return [size] { return text(size); };
}

std::function<std::optional<QFont>()> iconFont(uint size)
{
    return [size] { return icon(size); };
}

// Wraps a known colour in the same function shape as the brand lookups; it always yields a value.
std::function<std::optional<QColor>()> fixed(const QColor &color)
{
    return [color]() -> std::optional<QColor> { return color; };
}

// The see-through bars laid over artwork: ".transparent" in white, ".black" in black.
Theme::NavigationStyle transparentBarStyle(const QColor &tint, pt::NavigationBar::BarStyle style)
{
    // The animated flag is ignored; only the default navigation style uses it.
    return [tint, style](pt::NavigationController *navigation, bool) {
        if (!navigation)
            return;
        pt::NavigationBar *bar = navigation->navigationBar();
        // A transparent background image, no shadow image and translucency together let the
        // artwork behind show through.
        bar->setBackgroundImage(pt::ImageEffects::solidImage(Qt::transparent));
        bar->setShadowImage(QImage());
        bar->setTranslucent(true);
        bar->setTintColor(tint);
        // Copies the current attributes so that only the title colour changes and the rest stays.
        pt::TextAttributes title = bar->titleTextAttributes();
        title.color = tint;
        bar->setTitleTextAttributes(title);
        bar->setBarStyle(style);
    };
}

Theme::BarButtonItemStyle barItemFont(std::function<std::optional<QFont>()> font)
{
    return [font = std::move(font)](pt::BarButtonItem *item) {
        // Only the Normal state is set, and only the font is given, with no colour. When there is
        // no brand the font goes in as nothing.
        if (item)
            item->setTitleTextAttributes(pt::TextAttributes{font(), {}}, ControlState::Normal);
    };
}

} // namespace

Theme::Theme()
{
    buildThemes();
}

void Theme::buildThemes()
{
    buildButtonThemes();
    buildLabelThemes();
    buildTextFieldThemes();
    buildNavigationThemes();
    buildBarButtonItemThemes();
}

void Theme::buildButtonThemes()
{
    // The base button style. It sets the white Normal title colour unconditionally, but the font
    // only when the brand has one.
    buttonThemes.insert(QStringLiteral("UIButton"), [](pt::Button *button) {
        if (!button)
            return;
        button->setAdjustsImageWhenHighlighted(false);
        button->setAdjustsImageWhenDisabled(false);
        button->setClipsToBounds(true);
        button->setCornerRadius(4);
        button->setTitleColor(Qt::white, ControlState::Normal);
        setTitleFont(button, text(20));
    });
    // Function pointers rather than colours, so the brand colour is read each time a button is
    // styled.
    buttonThemes.insert(QStringLiteral(".primary"), backgroundStyle(primary));
    buttonThemes.insert(QStringLiteral(".secondary"), backgroundStyle(secondary));
    // This grey is parsed once, when the table is built, and then captured.
    buttonThemes.insert(QStringLiteral(".generic"),
                        backgroundStyle(fixed(css(QStringLiteral("#b5b5b5")))));
    buttonThemes.insert(QStringLiteral(".icon"), iconStyle(27));
    buttonThemes.insert(QStringLiteral(".icon_small"), iconStyle(21));
    buttonThemes.insert(QStringLiteral(".audio_small"), iconStyle(44));
    buttonThemes.insert(QStringLiteral(".audio_large"), iconStyle(60));
    // Only the Normal background turns transparent; the Highlighted and Disabled backgrounds keep
    // whatever images they had.
    buttonThemes.insert(QStringLiteral(".loading"), [](pt::Button *button) {
        if (!button)
            return;
        setOneColorBackground(button, QColor(Qt::transparent), ControlState::Normal);
        // Only the colour: the border stays as wide as the button already draws it.
        button->setBorderColor(css(QStringLiteral("#333")));
    });
    buttonThemes.insert(QStringLiteral(".video_play"), [](pt::Button *button) {
        if (!button)
            return;
        setTitleFont(button, icon(23));
        // Sets the colour on the title label itself, not a per-state title colour.
        button->titleLabel()->setTextColor(Qt::white);
    });
    buttonThemes.insert(QStringLiteral("#welcome_skip"), [](pt::Button *button) {
        if (!button)
            return;
        setTitleFont(button, text(17));
        // The title colour is set for Normal only, while the backgrounds cover all three states.
        setTitleColor(button, css(QStringLiteral("#333333")), ControlState::Normal);
        setOneColorBackgrounds(button, css(QStringLiteral("e3e8ea")));
    });
}

void Theme::buildLabelThemes()
{
    const QColor white(Qt::white);
    // Parsed once while the tables are built and captured by value through fixed().
    const QColor grey = css(QStringLiteral("#999999"));
    const QColor dark = css(QStringLiteral("#3f3f3f"));
    const auto add = [this](const char *selector, LabelStyle style) {
        labelThemes.insert(QString::fromLatin1(selector), std::move(style));
    };

    // The base label style: brand text font at 15 and a fixed dark text colour.
    add("UILabel", labelStyle(textFont(15), fixed(css(QStringLiteral("#333333")))));
    // No colour function is given, so the label's text colour is left untouched.
    add(".title", labelStyle([]() -> std::optional<QFont> {
            // The text font's own bold face, not the brand's separate bold font.
            auto font = text(15);
            if (font)
                font->setBold(true);
            return font;
        }));
    add(".large_title", labelStyle(textFont(25)));
    add("#essentials_detail_loading_message", labelStyle(textFont(20), fixed(white)));
    add("#essentials_detail_header_title", labelStyle(textFont(19), fixed(white)));
    add("#essentials_detail_header_duration", labelStyle(textFont(15), fixed(white)));
    add("#essentials_detail_routine_position", labelStyle(textFont(21), fixed(grey)));
    add("#essentials_detail_routine_title", labelStyle(textFont(17), fixed(dark)));
    add("#essentials_detail_routine_duration", labelStyle(textFont(15), fixed(grey)));
    add("#essentials_detail_routine_track", labelStyle(textFont(17), fixed(grey)));
    add("#essentials_detail_guide_icon", labelStyle(iconFont(23), fixed(grey)));
    add("#essentials_detail_guide_title", labelStyle(textFont(17), fixed(dark)));
    add("#essentials_exercise_header_title", labelStyle(textFont(19), fixed(white)));
    add("#essentials_exercise_header_track", labelStyle(textFont(15), fixed(white)));
    add("#playlist_position", labelStyle(textFont(21), fixed(white)));
    add("#playlist_title", labelStyle(textFont(17), fixed(white)));
    add("#playlist_duration", labelStyle(textFont(15), fixed(white)));
    add(".transparent", labelStyle(textFont(19), fixed(white)));
    add(".transparent_icon", labelStyle(iconFont(23), fixed(white)));
    // The dereference always holds a value, because white is passed in as a value and withAlpha
    // returns it filled.
    add(".transparent_highlighted", labelStyle(textFont(19), fixed(*withAlpha(white, 0.6))));
    add(".transparent_icon_highlighted", labelStyle(iconFont(23), fixed(*withAlpha(white, 0.6))));
    add("#audio_track_title", labelStyle(textFont(24), fixed(white)));
    add("#audio_track_time", labelStyle(textFont(60), fixed(white)));
    // The brand primary is read on each run; without a brand the label keeps its current text
    // colour.
    add(".dock_icon", labelStyle(iconFont(25), primary));
    add(".dock_text", labelStyle(textFont(15), primary));
    // Selected dock items use the brand primary at alpha 0.6, and nothing when there is no brand.
    add(".dock_icon_selected", labelStyle(iconFont(25), [] { return withAlpha(primary(), 0.6); }));
    add(".dock_text_selected", labelStyle(textFont(15), [] { return withAlpha(primary(), 0.6); }));
}

void Theme::buildTextFieldThemes()
{
    textFieldThemes.insert(QStringLiteral("UITextField"), [](pt::TextField *field) {
        if (!field)
            return;
        // The tint and the font depend on the brand. The background, border colour and width are
        // set unconditionally.
        if (const auto tint = primary())
            field->setTintColor(*tint);
        field->setClipsToBounds(true);
        field->setCornerRadius(4);
        if (const auto font = text(15))
            field->setFont(*font);
        field->setBackgroundColor(css(QStringLiteral("#f9f9f9")));
        field->setBorderColor(css(QStringLiteral("#bfbfbf")));
        field->setBorderWidth(1);
    });
}

void Theme::buildNavigationThemes()
{
    navigationThemes.insert(QStringLiteral("UINavigationController"), [](pt::NavigationController
                                                                             *navigation,
                                                                         bool animated) {
        if (!navigation)
            return;
        // The only navigation style that passes the animated flag on.
        navigation->setNavigationBarHidden(false, animated);
        navigation->toolbar()->setBackgroundColor(Qt::transparent);
        pt::NavigationBar *bar = navigation->navigationBar();
        // Sets again every bar property the transparent styles change. The tint is set only when
        // the brand has a primary colour, so without one a white or black tint left by a
        // transparent style stays.
        bar->setBarStyle(pt::NavigationBar::BarStyle::Default);
        if (const auto tint = primary())
            bar->setTintColor(*tint);
        bar->setShadowImage(QImage()); // no hairline under the bar
        bar->setTranslucent(false);
        bar->setBackgroundImage(QImage());
        // Replaces the title attributes whole: the brand font at 21, possibly nothing, and a fixed
        // dark colour.
        bar->setTitleTextAttributes(pt::TextAttributes{text(21), css(QStringLiteral("#333333"))});
    });
    // A white tint over a black bar style for light content on dark artwork; ".black" pairs a
    // black tint with the default bar style.
    navigationThemes.insert(QStringLiteral(".transparent"),
                            transparentBarStyle(Qt::white, pt::NavigationBar::BarStyle::Black));
    navigationThemes.insert(QStringLiteral(".black"),
                            transparentBarStyle(Qt::black, pt::NavigationBar::BarStyle::Default));
}

void Theme::buildBarButtonItemThemes()
{
    barButtonItemThemes.insert(QStringLiteral(".icon"), barItemFont(iconFont(27)));
    barButtonItemThemes.insert(QStringLiteral(".text"), barItemFont(textFont(21)));
}
