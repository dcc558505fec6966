#pragma once

#include "Services/Brand/Brand.h"

#include <QColor>
#include <QFont>
#include <QVariantMap>

#include <mutex>
#include <optional>

// The brand: read from the bundle files "fonts" and "customer" at start-up, then answering
// every font and colour request. Font and colour requests are safe from any thread.
class BrandService
{
public:
    static BrandService &shared();

    // Registers the bundle's fonts, then reads "fonts" and "customer".
    void loadConfig();
    void loadFontConfig();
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

    // An installed font by name: a family name, or a family followed by one of its styles
    // ("DejaVu Sans Bold", "DejaVuSans-Bold"). Nothing when no installed font bears the name.
    static std::optional<QFont> installedFont(const QString &name, int pixelSize);

    // Test hook: forgets the brand and the offsets.
    void reset();

private:
    BrandService() = default;
    std::optional<QFont> fontForRole(QString CustomerTheme::*role, uint size) const;

    mutable std::mutex m_mutex; // guards m_brand and m_fontOffsets: loaded on the main thread
                                // at start-up, read by font requests from any thread
    std::optional<Brand> m_brand;
    QVariantMap m_fontOffsets;
};
