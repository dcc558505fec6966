#pragma once

#include "Platform/Media/AudioEngine.h"
#include "Platform/Media/NowPlayingInfo.h"

#include <QObject>
#include <QVariantMap>
#include <functional>

namespace pt {

// Publishes the now-playing information and takes the desktop's player controls over MPRIS 2
// (org.mpris.MediaPlayer2.pulsetide on the session bus).
class MprisService : public QObject
{
    Q_OBJECT

public:
    using CommandHandler = std::function<void(const RemoteControlEvent &)>;
    // The played seconds of the current track, read whenever the desktop asks.
    using PositionSource = std::function<double()>;

    static inline const QString ServiceName = QStringLiteral("org.mpris.MediaPlayer2.pulsetide");
    static inline const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

    explicit MprisService(CommandHandler handler, QObject *parent = nullptr);
    ~MprisService() override;

    // Registers on the session bus; false (and nothing published) when there is none or the
    // name is taken.
    bool start();
    bool isRegistered() const { return m_registered; }

    void setPlaybackState(AudioEngineState state);
    void setPositionSource(PositionSource source) { m_positionSource = std::move(source); }
    // The position jumped (a seek): the desktop stops extrapolating from the old one.
    void announceSeeked(double seconds);

    // What the properties answer (also used by the adaptors).
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong positionMicroseconds() const;
    // The track id Metadata names for the track that plays; empty when nothing plays.
    QString currentTrackId() const;
    void perform(const RemoteControlEvent &event);
    // Relative and absolute moves as MPRIS defines them (offsets and positions in us).
    void seekBy(qlonglong offsetMicroseconds);
    void setPosition(const QString &trackId, qlonglong positionMicroseconds);

private:
    void nowPlayingChanged();
    void announce(const QVariantMap &changedProperties);

    CommandHandler m_handler;
    PositionSource m_positionSource;
    AudioEngineState m_state = AudioEngineState::Stopped;
    bool m_registered = false;
};

} // namespace pt
