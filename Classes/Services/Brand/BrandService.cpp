#include "Services/Brand/BrandService.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/JsonMapper.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

Q_LOGGING_CATEGORY(lcBrand, "pt.brand")

namespace {

QString squeezed(const QString &text)
{
    QString out = text.toLower();
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('-'));
    return out;
}

// Far beyond any size a screen asks for; keeps the sum of size and offset an int.
constexpr qint64 kLargestOffset = 1'000'000;

// An entry of "fonts" as the whole number of points it adds: a fraction counts its whole part
// (2.7 adds 2, -2.7 takes 2 away); anything but a number adds nothing.
qint64 wholePointsOffset(const QVariant &entry)
{
    switch (entry.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return std::clamp<qint64>(entry.toLongLong(), -kLargestOffset, kLargestOffset);
    case QMetaType::Double:
        return qint64(std::trunc(
            std::clamp(entry.toDouble(), double(-kLargestOffset), double(kLargestOffset))));
    default:
        return 0;
    }
}

// The family's plain face: upright at normal weight, by its usual name when it has one (a
// family may also hold upright normal faces such as "Condensed").
std::optional<QString> regularStyle(const QString &family)
{
    static const QStringList kUsualNames{QStringLiteral("regular"), QStringLiteral("book"),
                                         QStringLiteral("normal"), QStringLiteral("roman")};
    std::optional<QString> plain;
    for (const QString &style : QFontDatabase::styles(family)) {
        if (QFontDatabase::weight(family, style) != QFont::Normal ||
            QFontDatabase::italic(family, style))
            continue;
        if (kUsualNames.contains(squeezed(style)))
            return style;
        if (!plain)
            plain = style;
    }
    return plain;
}

// The face of the family whose squeezed style name is the one given.
std::optional<QString> namedStyle(const QString &family, const QString &squeezedStyle)
{
    for (const QString &style : QFontDatabase::styles(family)) {
        if (squeezed(style) == squeezedStyle)
            return style;
    }
    return std::nullopt;
}

void registerBundleFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString root = pt::Bundle::main().root();
        if (root.isEmpty())
            return;
        // Suffixes compared by hand: name filters would compile a regular expression each.
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive) &&
                !path.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive))
                continue;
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

void BrandService::registerBundleFontsInBackground()
{
    // The font database is safe from any thread. The registration runs once whoever asks
    // first; loadFontConfig() asking while the worker still reads waits for it.
    static const std::future<void> registering =
        std::async(std::launch::async, registerBundleFonts);
}

void BrandService::waitForBundleFonts()
{
    registerBundleFonts();
}

void BrandService::loadFontConfig()
{
    // Only names and numbers: the bundle's fonts go on registering meanwhile, and the first
    // font resolved (installedFont()) waits for them.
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
    QVariant entry;
    {
        std::lock_guard lock(m_mutex);
        if (!m_brand)
            return std::nullopt;
        name = m_brand->theme.*role;
        entry = m_fontOffsets.value(name);
    }
    return sizedFont(name, entry, size);
}

std::optional<QFont> BrandService::sizedFont(const QString &name, const QVariant &offset, uint size)
{
    if (name.isEmpty())
        return std::nullopt;
    // The style tables ask for nothing below 15; a negative offset never drops under 1.
    const qint64 points = qint64(size) + wholePointsOffset(offset);
    return installedFont(name, int(std::clamp<qint64>(points, 1, kLargestOffset)));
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
    // The bundle's fonts are in the database before anything looks a name up in it.
    registerBundleFonts();
    const QStringList families = QFontDatabase::families();
    if (families.contains(name)) {
        QFont font(name);
        font.setPixelSize(pixelSize);
        return font;
    }
    // A name in PostScript form: the family without spaces, then the style ("DejaVuSans-Bold"),
    // or nothing for the regular face ("DejaVuSans"). The longest family that starts the name
    // is tried first, so "DejaVuSansMono" is never read as "DejaVu Sans" in a style "Mono".
    const QString wanted = squeezed(name);
    QStringList candidates;
    for (const QString &family : families) {
        if (wanted.startsWith(squeezed(family)))
            candidates.append(family);
    }
    std::sort(candidates.begin(), candidates.end(), [](const QString &a, const QString &b) {
        return squeezed(a).size() > squeezed(b).size();
    });
    for (const QString &family : std::as_const(candidates)) {
        const QString styleWanted = wanted.mid(squeezed(family).size());
        const auto style =
            styleWanted.isEmpty() ? regularStyle(family) : namedStyle(family, styleWanted);
        if (!style)
            continue;
        QFont font = QFontDatabase::font(family, *style, 12);
        font.setPixelSize(pixelSize);
        return font;
    }
    return std::nullopt;
}

void BrandService::reset()
{
    std::lock_guard lock(m_mutex);
    m_brand.reset();
    m_fontOffsets.clear();
}
