/*
 * Defines the session's log category and the URL form used in log lines, which drops query,
 * fragment and user info.
 */
#include "Platform/Net/UrlSession/UrlSessionLogging.h"

Q_LOGGING_CATEGORY(lcUrlSession, "pt.urlsession")

namespace pt {

QString loggableUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                        QUrl::FullyEncoded);
}

} // namespace pt
