#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

// What the demo brand's drawn images share: its two colours and its pulse mark.
namespace branddrawing {

inline const QColor kPrimary(0xe8, 0x54, 0x2a);
inline const QColor kSecondary(0x2d, 0x3e, 0x50);

// A pulse line across the middle of the rectangle.
inline QPainterPath pulsePath(const QRectF &area)
{
    const qreal y = area.center().y();
    const qreal w = area.width();
    QPainterPath path(QPointF(area.left(), y));
    path.lineTo(area.left() + w * 0.35, y);
    path.lineTo(area.left() + w * 0.42, y - area.height() * 0.45);
    path.lineTo(area.left() + w * 0.50, y + area.height() * 0.45);
    path.lineTo(area.left() + w * 0.57, y - area.height() * 0.2);
    path.lineTo(area.left() + w * 0.62, y);
    path.lineTo(area.right(), y);
    return path;
}

} // namespace branddrawing
