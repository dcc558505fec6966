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
    // number reads as 0 and therefore as legacy, like the original float reading. Read by hand:
    // start-up asks first, and a regular expression would cost its compilation there.
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const QString &text = m_systemVersion;
    qsizetype end = 0;
    while (end < text.size() && (text.at(end) == u' ' || (text.at(end) >= u'\t' && text.at(end) <= u'\r')))
        ++end;
    const qsizetype start = end;
    while (end < text.size() && isDigit(text.at(end)))
        ++end;
    if (end == start)
        return true;
    if (end + 1 < text.size() && text.at(end) == u'.' && isDigit(text.at(end + 1))) {
        end += 2;
        while (end < text.size() && isDigit(text.at(end)))
            ++end;
    }
    return text.mid(start, end - start).toDouble() < 8.0;
}

QString Device::segueName(const QString &base) const
{
    return isLegacySystem() ? base + QStringLiteral("Legacy") : base;
}

} // namespace pt
