/*
 * Fills a share format in one left-to-right pass.
 */
#include "Templates/Essentials/View/Detail/EssentialsShareText.h"

namespace EssentialsShareText {

QString fill(const QString &format, const QString &classTitle, const QString &appName)
{
    QString text;
    text.reserve(format.size() + classTitle.size() + appName.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        // Only "%1" and "%2" are replaced. For example, "%1 in %2, %3" with "Core" and "App" gives
        // "Core in App, %3", and a trailing "%" is copied as is.
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == QLatin1Char('1') || next == QLatin1Char('2')) {
                text += next == QLatin1Char('1') ? classTitle : appName;
                ++i;
                continue;
            }
        }
        text += format.at(i);
    }
    return text;
}

} // namespace EssentialsShareText
