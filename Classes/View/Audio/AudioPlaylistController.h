#pragma once

#include "Platform/UI/ImageView.h"
#include "Platform/UI/ListView.h"
#include "Platform/UI/RowDataModel.h"
#include "Platform/UI/ViewController.h"
#include "Services/Playlist/Playlist.h"
#include "View/Audio/AudioDockDelegate.h"
#include "View/Audio/PlayerArtwork.h"

#include <QPointer>

// The list of an "OPEN" playlist's tracks over its blurred artwork; a tapped row plays the
// playlist from that track and opens the player screen. Hosts the mini player.
class AudioPlaylistController : public pt::ViewController,
                                public AudioDockDelegate,
                                public pt::ListViewDataSource
{
    Q_OBJECT

public:
    static constexpr qreal kRowHeight = 44;

    explicit AudioPlaylistController(QObject *parent = nullptr);
    ~AudioPlaylistController() override;

    QString playlistIdentifier() const { return m_playlistIdentifier; }
    void setPlaylistIdentifier(const QString &identifier) { m_playlistIdentifier = identifier; }

    const pt::RowDataModel &model() const { return m_model; }
    pt::TableView *tableView() const { return m_tableView; }
    pt::ImageView *background() const { return m_background; }

    // Plays the stored playlist from the track at the index and opens the player screen.
    void playTrackAtPosition(quint64 index);
    void showAudioDock();
    // Background and rows from the stored playlist.
    void populate();
    static QList<pt::RowItem> itemsForPlaylist(const PlaylistPtr &playlist);

    // AudioDockDelegate
    void openAudioPlayer() override;
    void playerStateChanged() override;

    // pt::ListViewDataSource
    int numberOfSections(pt::ListView *) override;
    int numberOfItems(pt::ListView *view, int section) override;
    pt::ListCell *cellForItem(pt::ListView *view, const pt::IndexPath &path) override;
    qreal heightForItem(pt::ListView *, const pt::IndexPath &) override { return kRowHeight; }
    void didSelectItem(pt::ListView *view, const pt::IndexPath &path) override;

Q_SIGNALS:
    // The table took a changed model: a batch update, or the first filling.
    void rowsUpdated(const pt::RowDiff &diff);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void showArtwork(const PlaylistPtr &playlist);

    QString m_playlistIdentifier;
    pt::RowDataModel m_model;
    QPointer<pt::TableView> m_tableView;
    QPointer<pt::ImageView> m_background;
    PlayerArtwork::Loader m_artwork;
};
