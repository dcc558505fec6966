/*
 * Filters server links: the scheme is compared case-insensitively, so "HTTPS" passes, while an
 * invalid or hostless URL returns empty.
 */
#include "Templates/Essentials/View/Guide/EssentialsMediaUrls.h"

namespace EssentialsMediaUrls {

QUrl webUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

} // namespace EssentialsMediaUrls
