#pragma once

#include <QString>
#include <QUrl>

// The one text form of a track's audio URL. It is what the Track table stores, what the
// download service hashes into a file name and what the audio player looks files up by, so a
// URL that travels through the database and back still finds its downloaded file.
namespace TrackURL {

// The URL's absolute, fully percent-encoded text (QUrl::FullyEncoded); empty for an empty or
// invalid URL. Reading the text back with urlFromText and writing it again gives the same text.
QString canonicalText(const QUrl &url);

// The URL of a stored or received text (tolerant parsing, as the server's texts need).
QUrl urlFromText(const QString &text);

} // namespace TrackURL
