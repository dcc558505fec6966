#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace pt::CssColor {

// "#RGB", "#RRGGBB" and eight digits as AARRGGBB, each with or without the "#".
// Anything else is no colour.
std::optional<QColor> parse(const QString &text);
// "#RRGGBB" for an opaque colour, "#AARRGGBB" otherwise; lower-case digits.
QString format(const QColor &color);

} // namespace pt::CssColor
