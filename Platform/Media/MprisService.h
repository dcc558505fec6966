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
    using CommandHandler = std::function<void(RemoteCommand)>;

    static inline const QString ServiceName = QStringLiteral("org.mpris.MediaPlayer2.pulsetide");
    static inline const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

    explicit MprisService(CommandHandler handler, QObject *parent = nullptr);
    ~MprisService() override;

    // Registers on the session bus; false (and nothing published) when there is none or the
    // name is taken.
    bool start();
    bool isRegistered() const { return m_registered; }

    void setPlaybackState(AudioEngineState state);

    // What the properties answer (also used by the adaptors).
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong positionMicroseconds() const;
    void perform(RemoteCommand command);

private:
    void nowPlayingChanged();
    void announce(const QVariantMap &changedProperties);

    CommandHandler m_handler;
    AudioEngineState m_state = AudioEngineState::Stopped;
    bool m_registered = false;
};

} // namespace pt
