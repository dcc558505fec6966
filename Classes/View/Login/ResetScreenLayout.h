#pragma once

#include <QRectF>
#include <QString>

namespace pt {
class Label;
class View;
} // namespace pt

// The shared look of the password-reset screens: a heading over a body text, both fixed.
namespace ResetScreenLayout {

pt::Label *makeLabel(pt::View *parent, const QString &name, const QString &text);
// Heading and body stacked from the top; answers the first free y below them.
qreal layOutHeadingAndBody(pt::Label *heading, pt::Label *body, qreal top, qreal width);

inline constexpr qreal Margin = 20;

} // namespace ResetScreenLayout
