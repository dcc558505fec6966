#include "Services/Brand/BrandService.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/JsonMapper.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBrand, "pt.brand")

namespace {

QString squeezed(const QString &text)
{
    QString out = text.toLower();
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('-'));
    return out;
}

void registerBundleFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString root = pt::Bundle::main().root();
        if (root.isEmpty())
            return;
        QDirIterator it(root, {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFontDatabase::addApplicationFont(path) < 0)
                qCWarning(lcBrand) << "font could not be registered:" << path;
        }
    });
}

} // namespace

BrandService &BrandService::shared()
{
    static BrandService instance;
    return instance;
}

void BrandService::loadConfig()
{
    registerBundleFonts();
    loadFontConfig();
    loadBrandConfig();
}

void BrandService::loadFontConfig()
{
    // Without the file every offset is 0; a damaged one is named in the log.
    auto json =
        pt::Bundle::main().jsonObjectForResource(QStringLiteral("fonts"), QStringLiteral("json"));
    if (!json) {
        if (json.error().code != pt::Bundle::Missing)
            pt::Bundle::logUnreadable(QStringLiteral("fonts.json"), json.error().message);
        return;
    }
    for (auto it = json.value().constBegin(); it != json.value().constEnd(); ++it) {
        if (!it->isDouble()) {
            pt::Bundle::logUnreadable(
                QStringLiteral("fonts.json"),
                QStringLiteral("%1 is not a number; it adds 0").arg(it.key()));
        }
    }
    std::lock_guard lock(m_mutex);
    m_fontOffsets = json.value().toVariantMap();
}

void BrandService::loadBrandConfig()
{
    auto json = pt::Bundle::main().jsonObjectForResource(QStringLiteral("customer"),
                                                         QStringLiteral("json"));
    if (!json) {
        pt::Bundle::logUnreadable(QStringLiteral("customer.json"), json.error().message);
        return;
    }
    auto brand = pt::JsonMapper::fromJson<Brand>(json.value());
    if (!brand) {
        // The mapping error names the key whose value did not fit.
        pt::Bundle::logUnreadable(QStringLiteral("customer.json"), brand.error().message);
        return;
    }
    std::lock_guard lock(m_mutex);
    m_brand = std::move(brand).value();
}

std::optional<Brand> BrandService::brand() const
{
    std::lock_guard lock(m_mutex);
    return m_brand;
}

QVariantMap BrandService::relativeFontSizes() const
{
    std::lock_guard lock(m_mutex);
    return m_fontOffsets;
}

std::optional<CustomerTheme> BrandService::currentTheme() const
{
    std::lock_guard lock(m_mutex);
    if (!m_brand)
        return std::nullopt;
    return m_brand->theme;
}

std::optional<QFont> BrandService::fontForRole(QString CustomerTheme::*role, uint size) const
{
    QString name;
    int offset = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_brand)
            return std::nullopt;
        name = m_brand->theme.*role;
        const QVariant entry = m_fontOffsets.value(name);
        // Only whole numbers count; anything else is no offset.
        if (entry.typeId() == QMetaType::Double || entry.typeId() == QMetaType::Int
            || entry.typeId() == QMetaType::LongLong)
            offset = entry.toInt();
    }
    if (name.isEmpty())
        return std::nullopt;
    // The style tables ask for nothing below 15; a negative offset never drops under 1.
    return installedFont(name, std::max(1, int(size) + offset));
}

std::optional<QFont> BrandService::textFontForSize(uint size) const
{
    return fontForRole(&CustomerTheme::textFontName, size);
}

std::optional<QFont> BrandService::boldTextFontForSize(uint size) const
{
    return fontForRole(&CustomerTheme::textBoldFontName, size);
}

std::optional<QFont> BrandService::italicTextFontForSize(uint size) const
{
    return fontForRole(&CustomerTheme::textItalicFontName, size);
}

std::optional<QFont> BrandService::boldItalicTextFontForSize(uint size) const
{
    return fontForRole(&CustomerTheme::textBoldItalicFontName, size);
}

std::optional<QFont> BrandService::iconFontForSize(uint size) const
{
    return fontForRole(&CustomerTheme::iconFontName, size);
}

std::optional<QColor> BrandService::primaryColor() const
{
    const auto theme = currentTheme();
    if (!theme || !theme->primaryColor.isValid())
        return std::nullopt;
    return theme->primaryColor;
}

std::optional<QColor> BrandService::secondaryColor() const
{
    const auto theme = currentTheme();
    if (!theme || !theme->secondaryColor.isValid())
        return std::nullopt;
    return theme->secondaryColor;
}

std::optional<QFont> BrandService::installedFont(const QString &name, int pixelSize)
{
    if (name.isEmpty())
        return std::nullopt;
    const QStringList families = QFontDatabase::families();
    if (families.contains(name)) {
        QFont font(name);
        font.setPixelSize(pixelSize);
        return font;
    }
    const QString wanted = squeezed(name);
    for (const QString &family : families) {
        const QString squeezedFamily = squeezed(family);
        if (!wanted.startsWith(squeezedFamily))
            continue;
        const QString styleWanted = wanted.mid(squeezedFamily.size());
        for (const QString &style : QFontDatabase::styles(family)) {
            if (squeezed(style) != styleWanted)
                continue;
            QFont font = QFontDatabase::font(family, style, 12);
            font.setPixelSize(pixelSize);
            return font;
        }
    }
    return std::nullopt;
}

void BrandService::reset()
{
    std::lock_guard lock(m_mutex);
    m_brand.reset();
    m_fontOffsets.clear();
}
