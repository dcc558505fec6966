#pragma once

#include "Services/Brand/Brand.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <optional>

class Theme;

namespace pt {
class BarButtonItem;
class Button;
class Label;
class NavigationController;
class TextField;
} // namespace pt

// The brand: read from the bundle files "fonts" and "customer" at start-up, then answering
// every font and colour request. Font and colour requests are safe from any thread.
//
// The style engine half (theme, global appearance, theming of controls) is built in the
// separate library pt_brandstyle, so that code needing only fonts and colours does not pull
// in the widgets; whoever calls it links that library.
class BrandService
{
public:
    static BrandService &shared();

    // Reads "fonts" and "customer", then builds the style tables (defined in pt_brandstyle;
    // code that needs only fonts and colours calls the two readers below).
    void loadConfig();
    // Reads "fonts": names and offsets only, so it does not wait for the bundle's fonts.
    void loadFontConfig();
    // Starts registering the bundle's font files on a worker thread, so that start-up goes on
    // while they are read; the first font resolved waits for them. Main thread, once the
    // bundle's folder is known.
    static void registerBundleFontsInBackground();
    // Returns once the bundle's fonts are registered (at once when they are). Whoever leaves
    // before the brand is loaded calls it before Qt's font database goes with the application.
    static void waitForBundleFonts();
    void loadBrandConfig();

    std::optional<Brand> brand() const;
    QVariantMap relativeFontSizes() const;
    std::optional<CustomerTheme> currentTheme() const;

    // The role's font at the size plus the font's offset from "fonts", pixel-sized (a point is
    // one logical pixel); nothing when the brand names no font or no such font is installed.
    std::optional<QFont> textFontForSize(uint size) const;
    std::optional<QFont> boldTextFontForSize(uint size) const;
    std::optional<QFont> italicTextFontForSize(uint size) const;
    std::optional<QFont> boldItalicTextFontForSize(uint size) const;
    std::optional<QFont> iconFontForSize(uint size) const;

    std::optional<QColor> primaryColor() const;
    std::optional<QColor> secondaryColor() const;

    // An installed font by name: a family name, a family followed by one of its styles
    // ("DejaVu Sans Bold"), or a PostScript name ("DejaVuSans", "DejaVuSans-Bold"). Nothing
    // when no installed font bears the name.
    static std::optional<QFont> installedFont(const QString &name, int pixelSize);

    // Style engine (pt_brandstyle). Main thread only.
    // Builds the style tables; they never change afterwards.
    void loadTheme();
    std::shared_ptr<const Theme> theme() const { return m_theme; }
    // Test hook: styles from tables of the test's own.
    void setTheme(std::shared_ptr<const Theme> theme) { m_theme = std::move(theme); }
    // The global appearance every navigation bar and bar button item made later starts with;
    // its fonts are resolved, from the brand as it is now, when it is first read.
    void applyBrand();

    // The selectors a control of the kind ("UIButton", "UILabel", ...) matches, least
    // specific first. Identifier and class are bare words; nothing means none, while an
    // empty word still yields its (unmatched) selectors.
    static QStringList selectorChainForTypeIdentifierClazz(const QString &type,
                                                           const std::optional<QString> &identifier,
                                                           const std::optional<QString> &clazz);

    // Each runs every matching style block of the kind's table in chain order; a null control
    // is left alone.
    void themeButton(pt::Button *button) const;
    void themeButtonWithClass(pt::Button *button, const QString &clazz) const;
    void themeButtonWithIdentifierWithClass(pt::Button *button,
                                            const std::optional<QString> &identifier,
                                            const std::optional<QString> &clazz) const;
    void themeLabel(pt::Label *label) const;
    void themeLabelWithIdentifierWithClass(pt::Label *label,
                                           const std::optional<QString> &identifier,
                                           const std::optional<QString> &clazz) const;
    void themeTextField(pt::TextField *textField) const;
    void themeTextFieldWithIdentifierWithClass(pt::TextField *textField,
                                               const std::optional<QString> &identifier,
                                               const std::optional<QString> &clazz) const;
    void themeBarButtonItem(pt::BarButtonItem *item) const;
    void themeBarButtonItemWithIdentifierWithClass(pt::BarButtonItem *item,
                                                   const std::optional<QString> &identifier,
                                                   const std::optional<QString> &clazz) const;
    void themeNavigationAnimated(pt::NavigationController *navigation, bool animated) const;
    void themeNavigationAnimatedWithIdentifierWithClass(pt::NavigationController *navigation,
                                                        bool animated,
                                                        const std::optional<QString> &identifier,
                                                        const std::optional<QString> &clazz) const;

    // Test hook: forgets the brand and the offsets (the style tables stay: they hold no brand).
    void reset();

private:
    BrandService() = default;
    std::optional<QFont> fontForRole(QString CustomerTheme::*role, uint size) const;
    // The installed font of that name at `size` points plus the "fonts" offset given.
    static std::optional<QFont> sizedFont(const QString &name, const QVariant &offset, uint size);

    mutable std::mutex m_mutex; // guards m_brand and m_fontOffsets: loaded on the main thread
                                // at start-up, read by font requests from any thread
    std::optional<Brand> m_brand;
    QVariantMap m_fontOffsets;
    std::shared_ptr<const Theme> m_theme; // main thread only
};
