#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <mutex>

namespace pt {

// The phone the application pretends to run on. Geometry is in points and a point is
// one logical pixel; the scale only matters for images drawn at the screen's density.
// The desktop's own screen is never consulted: the offscreen platform reports 800x800.
// Cells measure on worker threads against the screen's width while a rotation changes it on
// the main thread, so every read and write holds the screen's lock.
class Screen
{
public:
    static Screen &main();

    QSizeF size() const;
    QRectF bounds() const { return QRectF(QPointF(0, 0), size()); }
    qreal scale() const;

    void setSize(const QSizeF &size);
    void setScale(qreal scale);
    // Parses "WxH@SCALE" (the scale part optional), as given on the command line.
    bool setFromText(const QString &text);
    void reset();

private:
    static constexpr QSizeF kDefaultSize{320, 568};
    static constexpr qreal kDefaultScale = 2;

    // Guards m_size and m_scale: written on the main thread (start-up, rotation), read there
    // and by the workers that measure cells.
    mutable std::mutex m_mutex;
    QSizeF m_size = kDefaultSize;
    qreal m_scale = kDefaultScale;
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
