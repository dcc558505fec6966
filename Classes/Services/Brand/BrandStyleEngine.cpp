// The style engine of BrandService: selector chains, theming of controls, global appearance.
#include "Platform/Core/Bundle.h"
#include "Platform/Core/CssColor.h"
#include "Platform/UI/AppearanceCompletion.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/Screen.h"
#include "Services/Brand/BrandService.h"
#include "Services/Brand/SvgIcon.h"
#include "Services/Brand/Theme.h"

#include <QLoggingCategory>

// Category for the info message logged when the bundle ships no back-indicator picture.
Q_LOGGING_CATEGORY(lcBrandStyle, "pt.brand.style")

namespace {

// Type words that begin every selector chain; each kind's style table is keyed by selectors built
// from one of them.
const QString kButton = QStringLiteral("UIButton");
const QString kLabel = QStringLiteral("UILabel");
const QString kTextField = QStringLiteral("UITextField");
const QString kNavigation = QStringLiteral("UINavigationController");
const QString kBarButtonItem = QStringLiteral("UIBarButtonItem");

// The back-indicator box in points; render multiplies it by the screen scale, so at scale 2 the
// image is 44 by 44 pixels.
constexpr QSizeF kBackIndicatorSize(22, 22);

// Runs, in chain order, every block of the table whose selector the control matches.
template <typename Style, typename... Arguments>
void applyStyles(const QHash<QString, Style> &table, const QString &type,
                 const std::optional<QString> &identifier, const std::optional<QString> &clazz,
                 Arguments... arguments)
{
    // The chain is least specific first, so blocks for more specific selectors run later and can
    // overwrite what the general ones set.
    const QStringList chain =
        BrandService::selectorChainForTypeIdentifierClazz(type, identifier, clazz);
    for (const QString &selector : chain) {
        const auto it = table.constFind(selector);
        // A selector with no entry, or with an empty entry, is skipped; the remaining arguments go
        // unchanged to every block that runs.
        if (it != table.constEnd() && *it)
            (*it)(arguments...);
    }
}

// The bundle's back-indicator picture, "<icon font>-back.svg", in the primary colour;
// a null image when the brand names no icon font, has no primary colour or ships no picture.
QImage backIndicatorImage(const BrandService &brand)
{
    // The early return covers all three missing inputs, and the caller treats a null image as no
    // indicator.
    const auto theme = brand.currentTheme();
    const auto primary = brand.primaryColor();
    if (!theme || !primary || theme->iconFontName.isEmpty())
        return {};
    // For an icon font named "Icons", the bundle resource looked up is "Icons-back" with the
    // extension "svg".
    const QString name = theme->iconFontName + QStringLiteral("-back");
    const auto svg = pt::Bundle::main().dataForResource(name, QStringLiteral("svg"));
    if (!svg) {
        qCInfo(lcBrandStyle) << "no back-indicator picture in the bundle:" << name;
        return {};
    }
    // render gives a null image when the bytes are no SVG picture; that case is logged under the
    // file's name and still returned as null.
    QImage image = SvgIcon::render(*svg, kBackIndicatorSize, pt::Screen::main().scale(), *primary);
    if (image.isNull())
        pt::Bundle::logUnreadable(name + QStringLiteral(".svg"),
                                  QStringLiteral("it is no SVG picture"));
    return image;
}

} // namespace

// Loading the brand includes its style tables, so it lives with them in the style library.
void BrandService::loadConfig()
{
    // The font offsets are read first, then the brand, then the style tables, which hold no brand.
    loadFontConfig();
    loadBrandConfig();
    loadTheme();
}

void BrandService::loadTheme()
{
    // Each call builds a fresh default Theme and replaces any earlier table, including one
    // installed through setTheme.
    m_theme = std::make_shared<const Theme>();
}

QStringList
BrandService::selectorChainForTypeIdentifierClazz(const QString &type,
                                                  const std::optional<QString> &identifier,
                                                  const std::optional<QString> &clazz)
{
    // Example with type "UIButton", identifier "save" and class "primary": UIButton, .primary,
    // UIButton.primary, #save, UIButton#save, #save.primary, UIButton#save.primary. With both
    // optionals empty, the chain is only "UIButton".
    QStringList chain{type};
    const QString classSelector = clazz ? QStringLiteral(".") + *clazz : QString();
    if (clazz)
        chain << classSelector << type + classSelector;
    if (identifier) {
        const QString identifierSelector = QStringLiteral("#") + *identifier;
        chain << identifierSelector << type + identifierSelector;
        if (clazz) {
            const QString joined = identifierSelector + classSelector;
            chain << joined << type + joined;
        }
    }
    return chain;
}

void BrandService::themeButton(pt::Button *button) const
{
    // With neither identifier nor class, only the bare type's block can run.
    themeButtonWithIdentifierWithClass(button, std::nullopt, std::nullopt);
}

void BrandService::themeButtonWithClass(pt::Button *button, const QString &clazz) const
{
    themeButtonWithIdentifierWithClass(button, std::nullopt, clazz);
}

void BrandService::themeButtonWithIdentifierWithClass(pt::Button *button,
                                                      const std::optional<QString> &identifier,
                                                      const std::optional<QString> &clazz) const
{
    // A null control, or no style table loaded yet, leaves the control untouched.
    if (button && m_theme)
        applyStyles(m_theme->buttonThemes, kButton, identifier, clazz, button);
}

void BrandService::themeLabel(pt::Label *label) const
{
    themeLabelWithIdentifierWithClass(label, std::nullopt, std::nullopt);
}

void BrandService::themeLabelWithIdentifierWithClass(pt::Label *label,
                                                     const std::optional<QString> &identifier,
                                                     const std::optional<QString> &clazz) const
{
    if (label && m_theme)
        applyStyles(m_theme->labelThemes, kLabel, identifier, clazz, label);
}

void BrandService::themeTextField(pt::TextField *textField) const
{
    themeTextFieldWithIdentifierWithClass(textField, std::nullopt, std::nullopt);
}

void BrandService::themeTextFieldWithIdentifierWithClass(pt::TextField *textField,
                                                         const std::optional<QString> &identifier,
                                                         const std::optional<QString> &clazz) const
{
    if (textField && m_theme)
        applyStyles(m_theme->textFieldThemes, kTextField, identifier, clazz, textField);
}

void BrandService::themeBarButtonItem(pt::BarButtonItem *item) const
{
    themeBarButtonItemWithIdentifierWithClass(item, std::nullopt, std::nullopt);
}

void BrandService::themeBarButtonItemWithIdentifierWithClass(
    pt::BarButtonItem *item, const std::optional<QString> &identifier,
    const std::optional<QString> &clazz) const
{
    if (item && m_theme)
        applyStyles(m_theme->barButtonItemThemes, kBarButtonItem, identifier, clazz, item);
}

void BrandService::themeNavigationAnimated(pt::NavigationController *navigation,
                                           bool animated) const
{
    themeNavigationAnimatedWithIdentifierWithClass(navigation, animated, std::nullopt,
                                                   std::nullopt);
}

void BrandService::themeNavigationAnimatedWithIdentifierWithClass(
    pt::NavigationController *navigation, bool animated, const std::optional<QString> &identifier,
    const std::optional<QString> &clazz) const
{
    // The animated flag is passed through to every block that runs.
    if (navigation && m_theme)
        applyStyles(m_theme->navigationThemes, kNavigation, identifier, clazz, navigation,
                    animated);
}

void BrandService::applyBrand()
{
    auto &items = pt::BarButtonItem::appearance();
    auto &bars = pt::NavigationBar::appearance();

    // The same picture serves as both the indicator and its transition mask; a null image sets
    // both to null.
    const QImage backIndicator = backIndicatorImage(*this);
    bars.backIndicatorImage = backIndicator;
    bars.backIndicatorTransitionMaskImage = backIndicator;

    // Back buttons show only the indicator: their titles move out of sight.
    items.backButtonTitlePositionAdjustment = QPointF(0, -1000);

    // With no primary colour, the bar tint becomes an invalid QColor.
    bars.tintColor = primaryColor().value_or(QColor());

    // The fonts need the bundle's fonts in the database, which may still be registering: they
    // are resolved, from the brand as it is now, when the first bar or item reads the
    // appearance (the first screen's), so the rest of start-up runs meanwhile.
    pt::completeAppearanceOnFirstRead([theme = currentTheme(), offsets = relativeFontSizes()] {
        // The closure captured the theme and offsets by value when applyBrand ran, so later brand
        // changes do not reach it. It blocks here until the bundle's fonts are registered.
        waitForBundleFonts();
        const auto font = [&](QString CustomerTheme::*role) -> std::optional<QFont> {
            if (!theme)
                return std::nullopt;
            const QString name = (*theme).*role;
            // The offsets are keyed by font name; every bar font starts at 21 points, so an offset
            // of -2 gives 19.
            return sizedFont(name, offsets.value(name), 21);
        };
        // Bar button titles use the icon font with no colour, for the normal state only.
        pt::BarButtonItem::appearance().titleTextAttributes[pt::ControlState::Normal] =
            pt::TextAttributes{font(&CustomerTheme::iconFontName), {}};
        // Navigation bar titles use the text font in the fixed colour #333333; if that colour
        // fails to parse, an invalid QColor is used.
        pt::NavigationBar::appearance().titleTextAttributes =
            pt::TextAttributes{font(&CustomerTheme::textFontName),
                               pt::CssColor::parse(QStringLiteral("#333333")).value_or(QColor())};
    });
}
