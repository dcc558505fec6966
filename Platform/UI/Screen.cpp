#include "Platform/UI/Screen.h"

#include <QRegularExpression>

namespace pt {

Screen &Screen::main()
{
    static Screen screen;
    return screen;
}

QSizeF Screen::size() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

qreal Screen::scale() const
{
    std::lock_guard lock(m_mutex);
    return m_scale;
}

void Screen::setSize(const QSizeF &size)
{
    std::lock_guard lock(m_mutex);
    m_size = size;
}

void Screen::setScale(qreal scale)
{
    std::lock_guard lock(m_mutex);
    m_scale = scale > 0 ? scale : 1;
}

bool Screen::setFromText(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d+(?:\.\d+)?)x(\d+(?:\.\d+)?)(?:@(\d+(?:\.\d+)?))?\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const qreal width = match.captured(1).toDouble();
    const qreal height = match.captured(2).toDouble();
    if (width <= 0 || height <= 0)
        return false;
    setSize(QSizeF(width, height));
    if (match.hasCaptured(3)) {
        const qreal scale = match.captured(3).toDouble();
        if (scale <= 0)
            return false;
        setScale(scale);
    }
    return true;
}

void Screen::reset()
{
    std::lock_guard lock(m_mutex);
    m_size = kDefaultSize;
    m_scale = kDefaultScale;
}

Device &Device::current()
{
    static Device device;
    return device;
}

bool Device::isLegacySystem() const
{
    // The version text is read as a number, so "7.1.2" counts as 7.1; text that is not a
    // number reads as 0 and therefore as legacy, like the original float reading.
    static const QRegularExpression leadingNumber(QStringLiteral(R"(^\s*(\d+(?:\.\d+)?))"));
    const auto match = leadingNumber.match(m_systemVersion);
    const double version = match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    return version < 8.0;
}

QString Device::segueName(const QString &base) const
{
    return isLegacySystem() ? base + QStringLiteral("Legacy") : base;
}

} // namespace pt
