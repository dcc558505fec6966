/*
 * Converts between CSS-style hexadecimal colour text and QColor.
 */
#include "Platform/Core/CssColor.h"

#include <algorithm>

namespace pt::CssColor {

std::optional<QColor> parse(const QString &text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    // Hexadecimal digits only: the number parser would also take a "0x" prefix, a sign or
    // stop at an embedded NUL.
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (!std::all_of(hex.cbegin(), hex.cend(), isHexDigit))
        return std::nullopt;
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // The length is checked only after parsing, so 4, 5 or 7 digits give no colour.
    switch (hex.size()) {
    case 3:
        // Multiplying by 17 widens each digit to a byte: "f" (15) becomes 255, and "8" becomes
        // 136.
        return QColor(((value >> 8) & 0xF) * 17, ((value >> 4) & 0xF) * 17, (value & 0xF) * 17);
    case 6:
        return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    case 8:
        // Alpha is the leading byte, so "80FF0000" is red at alpha 128.
        return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, (value >> 24) & 0xFF);
    default:
        return std::nullopt;
    }
}

QString format(const QColor &color)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    // HexArgb also puts alpha first, so text from format() parses back to the same colour.
    return rgb.alpha() == 255 ? rgb.name(QColor::HexRgb) : rgb.name(QColor::HexArgb);
}

} // namespace pt::CssColor
