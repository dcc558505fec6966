#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace pt {

// The phone the application pretends to run on. Geometry is in points and a point is
// one logical pixel; the scale only matters for images drawn at the screen's density.
// The desktop's own screen is never consulted: the offscreen platform reports 800x800.
class Screen
{
public:
    static Screen &main();

    QSizeF size() const { return m_size; }
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_size); }
    qreal scale() const { return m_scale; }

    void setSize(const QSizeF &size) { m_size = size; }
    void setScale(qreal scale) { m_scale = scale > 0 ? scale : 1; }
    // Parses "WxH@SCALE" (the scale part optional), as given on the command line.
    bool setFromText(const QString &text);
    void reset();

private:
    QSizeF m_size{320, 568};
    qreal m_scale = 2;
};

// The device's system facts that screens branch on.
class Device
{
public:
    static Device &current();

    QString systemVersion() const { return m_systemVersion; }
    void setSystemVersion(const QString &version) { m_systemVersion = version; }

    // Systems before 8 used the older presentation; screens pick segue names by it.
    bool isLegacySystem() const;
    // "Detail" on a current system, "DetailLegacy" on a legacy one.
    QString segueName(const QString &base) const;

private:
    QString m_systemVersion = QStringLiteral("17.0");
};

} // namespace pt
