#pragma once

#include "Platform/Media/AudioEngine.h"
#include "Platform/Media/NowPlayingInfo.h"

#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace pt {

// Publishes the player and takes the desktop's player controls over MPRIS 2
// (org.mpris.MediaPlayer2.pulsetide on the session bus). What it publishes comes from the
// player (the queue and position sources); every change it is told of is announced with
// PropertiesChanged, naming only the properties whose values changed.
class MprisService : public QObject
{
    Q_OBJECT

public:
    using CommandHandler = std::function<void(const RemoteControlEvent &)>;
    // The played seconds of the current track, read whenever the desktop asks.
    using PositionSource = std::function<double()>;
    using QueueSource = std::function<PlayerQueueState()>;

    static inline const QString ServiceName = QStringLiteral("org.mpris.MediaPlayer2.pulsetide");
    static inline const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
    static inline const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");

    explicit MprisService(CommandHandler handler, QObject *parent = nullptr);
    ~MprisService() override;

    // Registers on the session bus; false (and nothing published) when there is none or the
    // name is taken.
    bool start();
    bool isRegistered() const { return m_registered; }

    // The name the desktop shows for the player and the base name of the application's
    // desktop file (without ".desktop"), where the desktop finds its icon.
    void setIdentity(const QString &identity, const QString &desktopEntry);
    QString identity() const { return m_identity; }
    QString desktopEntry() const { return m_desktopEntry; }

    void setPlaybackState(AudioEngineState state);
    void setPositionSource(PositionSource source) { m_positionSource = std::move(source); }
    // Without a queue source the current item is the now-playing information, alone.
    void setQueueSource(QueueSource source);
    // The player moved to another item, or the items around it changed.
    void queueChanged() { refresh(); }
    // The position jumped (a seek): the desktop stops extrapolating from the old one.
    void announceSeeked(double seconds);

    // What the properties answer (also used by the adaptors).
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong positionMicroseconds() const;
    bool canPlay() const;
    bool canPause() const { return canPlay(); }
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canSeek() const;
    // The track id Metadata names for the current item; empty when there is none.
    QString currentTrackId() const;

    // The desktop's commands, each doing nothing where the matching Can* property says no.
    void perform(const RemoteControlEvent &event);
    void next();
    void previous();
    // Relative and absolute moves as MPRIS defines them (offsets and positions in us).
    void seekBy(qlonglong offsetMicroseconds);
    void setPosition(const QString &trackId, qlonglong positionMicroseconds);

private:
    // The values of the properties that change with the player, as last announced.
    struct Snapshot
    {
        QVariantMap metadata;
        bool canPlay = false;
        bool canGoNext = false;
        bool canGoPrevious = false;
        bool canSeek = false;
    };

    PlayerQueueState queue() const;
    // The current item's length in seconds; 0 when there is none or it is not known.
    double currentLength() const;
    Snapshot snapshot() const;
    // Announces what changed since the last announcement.
    void refresh();
    void announce(const QVariantMap &changedProperties);

    CommandHandler m_handler;
    PositionSource m_positionSource;
    QueueSource m_queueSource;
    AudioEngineState m_state = AudioEngineState::Stopped;
    Snapshot m_announced;
    QString m_identity = QStringLiteral("pulsetide");
    QString m_desktopEntry = QStringLiteral("pulsetide");
    bool m_registered = false;
};

} // namespace pt
