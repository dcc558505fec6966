/*
 * Declares the stored Track record. It holds descriptive and audio properties, a measured duration
 * that is not a property, a merge from a server copy, and the audioURL conversion hooks.
 */
#pragma once

#include "Services/Storage/PTBaseRecord.h"

#include <QUrl>
#include <memory>

// One piece of music a playlist can hold. The audio URL is stored in its canonical text form
// (TrackURL), the key under which the downloaded file is found.
class Track : public PTBaseRecord
{
    // The property name "audioURL" must match the name Track.cpp tests in its conversion hooks;
    // otherwise the URL goes through the base conversion instead of the canonical text.
    Q_GADGET
    PT_RECORD(Track)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString artist READ artist WRITE setArtist)
    Q_PROPERTY(quint64 durationSeconds READ durationSeconds WRITE setDurationSeconds)
    Q_PROPERTY(quint64 bpm READ bpm WRITE setBpm)
    Q_PROPERTY(quint64 playCount READ playCount WRITE setPlayCount)
    Q_PROPERTY(quint64 likesCount READ likesCount WRITE setLikesCount)
    Q_PROPERTY(QString genre READ genre WRITE setGenre)
    Q_PROPERTY(QString category READ category WRITE setCategory)
    Q_PROPERTY(QUrl audioURL READ audioURL WRITE setAudioURL)
    Q_PROPERTY(quint64 bytes READ bytes WRITE setBytes)

public:
    // Each accessor goes through the base record's get and set rather than reading the field
    // directly.
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    QString title() const { return get(m_title); }
    void setTitle(const QString &value) { set(m_title, value); }
    QString artist() const { return get(m_artist); }
    void setArtist(const QString &value) { set(m_artist, value); }
    quint64 durationSeconds() const { return get(m_durationSeconds); }
    void setDurationSeconds(quint64 value) { set(m_durationSeconds, value); }
    quint64 bpm() const { return get(m_bpm); }
    void setBpm(quint64 value) { set(m_bpm, value); }
    quint64 playCount() const { return get(m_playCount); }
    void setPlayCount(quint64 value) { set(m_playCount, value); }
    quint64 likesCount() const { return get(m_likesCount); }
    void setLikesCount(quint64 value) { set(m_likesCount, value); }
    QString genre() const { return get(m_genre); }
    void setGenre(const QString &value) { set(m_genre, value); }
    QString category() const { return get(m_category); }
    void setCategory(const QString &value) { set(m_category, value); }
    // Holds a parsed QUrl; only the database column holds the canonical text.
    QUrl audioURL() const { return get(m_audioURL); }
    void setAudioURL(const QUrl &value) { set(m_audioURL, value); }
    quint64 bytes() const { return get(m_bytes); }
    void setBytes(quint64 value) { set(m_bytes, value); }

    // Measured by the audio player; never stored, 0 until measured.
    double calculatedDurationSeconds() const { return get(m_calculatedDurationSeconds); }
    // The field has no Q_PROPERTY, so setting it changes only the object in memory.
    void setCalculatedDurationSeconds(double value) { set(m_calculatedDurationSeconds, value); }

    // Takes the server's values; a server copy without an audio URL never clears a known one,
    // and the measured duration stays.
    void apply(const Track &serverCopy);

    // Handles only audioURL; every other property is passed to the base record unchanged.
    QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName) override;
    // The reading counterpart of the hook above; for audioURL it must stay the inverse of the
    // writer.
    QVariant
    unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                              const QString &propertyName) override;

private:
    QString m_identifier;
    QString m_title;
    QString m_artist;
    // Numeric fields start at 0, the value a new record has before any server copy is applied.
    quint64 m_durationSeconds = 0;
    quint64 m_bpm = 0;
    quint64 m_playCount = 0;
    quint64 m_likesCount = 0;
    QString m_genre;
    QString m_category;
    // Empty until set, and apply never replaces it with an empty server URL, so once it is known
    // it stays.
    QUrl m_audioURL;
    quint64 m_bytes = 0;
    double m_calculatedDurationSeconds = 0;
};

using TrackPtr = std::shared_ptr<Track>;
using TrackList = QList<TrackPtr>;
