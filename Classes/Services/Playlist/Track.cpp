/*
 * Copies a server track's values onto a stored one. It also converts the audio URL between its
 * QUrl form and the canonical text kept in the database, leaving every other property to the base
 * record's conversion.
 */
#include "Services/Playlist/Track.h"

#include "Services/Playlist/TrackURL.h"

namespace {
const QString kAudioURL = QStringLiteral("audioURL");
}

void Track::apply(const Track &serverCopy)
{
    // Applying a track onto itself would only rewrite each field with its own value, so it returns
    // at once.
    if (&serverCopy == this)
        return;
    setIdentifier(serverCopy.identifier());
    setArtist(serverCopy.artist());
    setBpm(serverCopy.bpm());
    setCategory(serverCopy.category());
    setGenre(serverCopy.genre());
    setLikesCount(serverCopy.likesCount());
    setPlayCount(serverCopy.playCount());
    setDurationSeconds(serverCopy.durationSeconds());
    setTitle(serverCopy.title());
    setBytes(serverCopy.bytes());
    const QUrl audio = serverCopy.audioURL();
    if (!audio.isEmpty())
        setAudioURL(audio);
}

QVariant Track::serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                                        const QString &propertyName)
{
    if (propertyName == kAudioURL) {
        // An empty or invalid URL yields empty text, which is stored as a null value rather than
        // an empty string.
        const QString text = TrackURL::canonicalText(value.toUrl());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return PTBaseRecord::serializedDatabaseRepresentationOfValueForPropertyNamed(value,
                                                                                 propertyName);
}

QVariant
Track::unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                                 const QString &propertyName)
{
    if (propertyName == kAudioURL)
        return TrackURL::urlFromText(storedValue.isValid() ? storedValue.toString() : QString());
    return PTBaseRecord::unserializedRepresentationOfDatabaseValueForPropertyNamed(storedValue,
                                                                                   propertyName);
}
