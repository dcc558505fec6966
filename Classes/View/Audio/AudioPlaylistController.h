#pragma once

#include "Platform/UI/ViewController.h"

// The list of an "OPEN" playlist's tracks; a tapped row plays from there.
// Being built: the class exists so that the screens that open it can already do so.
class AudioPlaylistController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit AudioPlaylistController(QObject *parent = nullptr);
    ~AudioPlaylistController() override;

    QString playlistIdentifier() const { return m_playlistIdentifier; }
    void setPlaylistIdentifier(const QString &identifier) { m_playlistIdentifier = identifier; }

private:
    QString m_playlistIdentifier;
};
