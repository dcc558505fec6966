/*
 * Declares the two D-Bus interfaces MPRIS expects on the player's object path: the root interface
 * describing the application and the Player interface for transport and track data. Both keep a
 * pointer to MprisService and forward to it, while constant answers are given inline: no quit,
 * raise or track list, no URI schemes or MIME types, rate and volume fixed at 1.0. Q_CLASSINFO
 * names each interface, and the Q_PROPERTY names are what the desktop reads, so renaming one
 * changes the published interface.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace pt {

class MprisService;

// org.mpris.MediaPlayer2: who we are. The window cannot be raised or closed from outside.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    MprisRootAdaptor(MprisService *service, QObject *parent);
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    // Empty lists, so the desktop is offered nothing it could ask OpenUri to open.
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    // Empty because CanRaise and CanQuit report false; the interface still lists both methods.
    void Raise() {}
    void Quit() {}

private:
    // Not owned: MprisService creates both adaptors as its own children, so the service outlives
    // them.
    MprisService *m_service;
};

// org.mpris.MediaPlayer2.Player: transport controls and what plays.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    // The player takes commands at all; what each can do now is in the properties above.
    Q_PROPERTY(bool CanControl READ canControl)

public:
    MprisPlayerAdaptor(MprisService *service, QObject *parent);
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong position() const;
    // Rate, MinimumRate and MaximumRate all read this, so playback shows as fixed at normal speed
    // with no range to change.
    double rate() const { return 1.0; }
    double volume() const { return 1.0; }
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // The offset is in microseconds, relative to the current position, and may be negative.
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &track, qlonglong position);
    // Nothing but the member's playlists plays (SupportedUriSchemes is empty).
    void OpenUri(const QString &uri) { Q_UNUSED(uri); }

Q_SIGNALS:
    // Sent by MprisService::announceSeeked; declared so that introspection lists it.
    void Seeked(qlonglong Position);

private:
    MprisService *m_service;
};

} // namespace pt
