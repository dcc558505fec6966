/*
 * Converts a track's audio URL to and from its canonical text; empty input gives empty output in
 * both directions.
 */
#include "Services/Playlist/TrackURL.h"

namespace TrackURL {

QString canonicalText(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

QUrl urlFromText(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace TrackURL
