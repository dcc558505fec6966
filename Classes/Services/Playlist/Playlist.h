#pragma once

#include "Services/Playlist/Track.h"
#include "Services/Storage/PTBaseRecord.h"

#include <QUrl>
#include <memory>

// A class's music: an ordered list of tracks and the mode that says how it is offered.
class Playlist : public PTBaseRecord
{
    Q_GADGET
    PT_RECORD(Playlist)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString mode READ mode WRITE setMode)
    Q_PROPERTY(QUrl artworkURL READ artworkURL WRITE setArtworkURL)

public:
    // The modes that mean something to the screens; any other text is a plain playlist.
    static inline const QString modeOpen = QStringLiteral("OPEN");
    static inline const QString modeNone = QStringLiteral("NONE");
    static inline const QString modeIntegrated = QStringLiteral("INTEGRATED");

    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    QString title() const { return get(m_title); }
    void setTitle(const QString &value) { set(m_title, value); }
    QString mode() const { return get(m_mode); }
    void setMode(const QString &value) { set(m_mode, value); }
    // The artwork of the class the playlist belongs to (the server sends none for playlists).
    QUrl artworkURL() const { return get(m_artworkURL); }
    void setArtworkURL(const QUrl &value) { set(m_artworkURL, value); }

    // Not stored: attached when the playlist is read, or built from the server's copy.
    TrackList tracks() const { return get(m_tracks); }
    void setTracks(const TrackList &value) { setMemoryOnly(m_tracks, value); }

    // Takes identifier, title and mode; the artwork only when the server copy has one; never
    // the tracks (they come from the stored entries).
    void apply(const Playlist &serverCopy);

    std::function<void()> memoryOnlyStateRestorer() override;

private:
    QString m_identifier;
    QString m_title;
    QString m_mode;
    QUrl m_artworkURL;
    TrackList m_tracks;
};

using PlaylistPtr = std::shared_ptr<Playlist>;
