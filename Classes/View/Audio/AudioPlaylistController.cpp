/*
 * Implements the playlist screen. It loads the playlist named by m_playlistIdentifier from the
 * playlist service, shows its artwork behind a transparent table and lists its tracks as
 * AudioPlaylistCell rows. Each viewWillAppear themes the bar, shows the mini player and
 * repopulates, diffing the new rows against the old so that only changes are applied and announced
 * through rowsUpdated. Selecting a row starts the playlist at that track and pushes the Audio
 * storyboard's player screen. The controller is also the mini player's delegate.
 */
#include "View/Audio/AudioPlaylistController.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Audio/AudioService.h"
#include "Services/Brand/BrandService.h"
#include "Services/Playlist/PlaylistService.h"
#include "Utility/PulsetideUtility.h"
#include "View/Audio/AudioDock.h"
#include "View/Audio/AudioPlaylistCell.h"
#include "View/Audio/PlayerArtwork.h"
#include "View/Audio/PlayerTexts.h"

namespace {

// Instantiates the Audio storyboard's initial screen and pushes it, animated; nothing happens
// without a navigation controller or when instantiation yields nothing.
void pushPlayerScreen(pt::NavigationController *navigation)
{
    if (!navigation)
        return;
    if (auto player = pt::StoryboardRegistry::shared().instantiateInitialViewController(
            QStringLiteral("Audio")))
        navigation->pushViewController(std::move(player), true);
}

} // namespace

AudioPlaylistController::AudioPlaylistController(QObject *parent)
    : pt::ViewController(parent), m_artwork(this)
{
    setObjectName(QStringLiteral("AudioPlaylistController"));
}

AudioPlaylistController::~AudioPlaylistController() = default;

void AudioPlaylistController::viewDidLoad()
{
    auto *root = qobject_cast<pt::View *>(view());
    // Starts from an empty model, so the first populate diffs against nothing and inserts every
    // row.
    m_model = pt::RowDataModel();

    m_tableView = new pt::TableView;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->registerCell(AudioPlaylistCell::cellIdentifier,
                              [] { return new AudioPlaylistCell; });
    // The transparent style, the unfilled viewport and the missing frame let the background
    // artwork show through the table.
    m_tableView->setStyleSheet(QStringLiteral("background: transparent;"));
    m_tableView->viewport()->setAutoFillBackground(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    // The table asks this controller for sections, rows and cells, all answered from m_model.
    m_tableView->setDataSource(this);

    m_background = new pt::ImageView;
    m_background->setObjectName(QStringLiteral("background"));
    m_background->setContentMode(pt::ImageView::ContentMode::AspectFill);
    m_background->setClipsToBounds(true);

    // The background is added first, so it sits beneath the table.
    root->addSubview(m_background);
    root->addSubview(m_tableView);
}

void AudioPlaylistController::viewWillAppear(bool animated)
{
    BrandService::shared().themeNavigationAnimatedWithIdentifierWithClass(
        navigationController(), animated, std::nullopt, QStringLiteral("transparent"));
    navigationItem()->setTitle(QString());
    showAudioDock();
    populate();
}

void AudioPlaylistController::viewDidLayoutSubviews()
{
    const QRectF area = qobject_cast<pt::View *>(view())->bounds();
    const qreal top = topLayoutGuideLength();
    const qreal bottom = bottomLayoutGuideLength();
    // The artwork reaches up under the bar and down under the mini player; the list stays
    // between them, so that its last row can be scrolled clear of the mini player and tapped.
    m_background->setFrame(area);
    // Example: a 320×568 view with guides of 64 and 44 gives a table at y 64 that is 460 high; the
    // max keeps the height from going negative.
    m_tableView->setGeometry(
        QRectF(0, top, area.width(), std::max<qreal>(0, area.height() - top - bottom)).toRect());
}

void AudioPlaylistController::populate()
{
    const PlaylistPtr playlist =
        PlaylistService::shared().playlistWithIdentifier(m_playlistIdentifier);
    showArtwork(playlist);
    // Captures the playlist by value, so the rows are built from the same playlist whose artwork
    // was just requested.
    PulsetideUtility::pt_executeOnMainThread([this, playlist] {
        const pt::RowDataModel old = m_model;
        m_model = pt::RowDataModel(itemsForPlaylist(playlist));
        // The diff runs between the previous rows and the new ones, so reappearing with the same
        // tracks applies nothing.
        const pt::RowDiff diff = pt::RowDataModel::diff(old, m_model);
        // An unchanged playlist leaves the table alone.
        if (!diff.hasChanges())
            return;
        m_tableView->applyDiff(old, diff);
        Q_EMIT rowsUpdated(diff);
    });
}

void AudioPlaylistController::showArtwork(const PlaylistPtr &playlist)
{
    // The placeholder is requested before the load, so the background shows it while the artwork
    // is fetched.
    m_artwork.showPlaceholder([this](const QImage &image) {
        if (m_background)
            m_background->setImage(image);
    });
    // The placeholder stays when there is no artwork or it fails to load.
    m_artwork.load(playlist ? playlist->artworkURL() : QUrl(), [this](const QImage &blurred) {
        // The loaded image replaces the placeholder with a quarter-second cross-dissolve.
        pt::Animation::transitionCrossDissolve(
            m_background, 0.25, [this, blurred] { m_background->setImage(blurred); });
    });
}

QList<pt::RowItem> AudioPlaylistController::itemsForPlaylist(const PlaylistPtr &playlist)
{
    QList<pt::RowItem> items;
    // A null playlist gives no rows.
    if (!playlist)
        return items;
    const TrackList tracks = playlist->tracks();
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const TrackPtr &track = tracks.at(i);
        AudioPlaylistCellModel model;
        // The index keeps the 0-based track position, and selection later plays by it.
        model.index = quint64(i);
        model.position = PlayerTexts::playlistPosition(quint64(i));
        // A null track still gets a row, with a null title and a null duration.
        model.title = track ? track->title() : QString();
        const QString duration =
            track ? PulsetideUtility::formattedDuration(uint(track->durationSeconds())) : QString();
        // No text for a track of 0 seconds.
        model.duration = duration.isEmpty() ? QString() : duration;
        items.append({QString::number(i), QString(), AudioPlaylistCell::cellIdentifier,
                      QVariant::fromValue(model)});
    }
    return items;
}

int AudioPlaylistController::numberOfSections(pt::ListView *)
{
    return m_model.sectionCount();
}

int AudioPlaylistController::numberOfItems(pt::ListView *, int section)
{
    return m_model.rowCount(section);
}

pt::ListCell *AudioPlaylistController::cellForItem(pt::ListView *view, const pt::IndexPath &path)
{
    const pt::RowItem &item = m_model.item(path);
    pt::ListCell *cell = view->dequeueReusableCell(item.cellIdentifier);
    // Every dequeued cell starts white; playlist cells are then made transparent, given a
    // disclosure indicator, which narrows their content frame by 30, and filled from the row's
    // model.
    cell->setBackgroundColor(Qt::white);
    if (auto *playlistCell = qobject_cast<AudioPlaylistCell *>(cell)) {
        playlistCell->setBackgroundColor(Qt::transparent);
        playlistCell->setAccessory(pt::ListCell::Accessory::DisclosureIndicator);
        playlistCell->setModel(item.data.value<AudioPlaylistCellModel>());
    }
    cell->setNeedsLayout();
    cell->update();
    return cell;
}

void AudioPlaylistController::didSelectItem(pt::ListView *view, const pt::IndexPath &path)
{
    // Deselected at once, animated, so the row is not left highlighted when the player screen is
    // pushed.
    view->deselectItem(path, true);
    // Plays by the model's stored index rather than by the path's row.
    playTrackAtPosition(m_model.item(path).data.value<AudioPlaylistCellModel>().index);
}

void AudioPlaylistController::playTrackAtPosition(quint64 index)
{
    const PlaylistPtr playlist =
        PlaylistService::shared().playlistWithIdentifier(m_playlistIdentifier);
    // The playlist is looked up again at tap time, and the result is passed on as it is, null
    // included.
    AudioService::shared().playPlaylistAtIndex(playlist, index);
    // On the window's root when that is a navigation controller, else on the root's own.
    pt::ViewController *root = pt::Application::shared().rootViewController();
    auto *navigation = qobject_cast<pt::NavigationController *>(root);
    if (!navigation && root)
        navigation = root->navigationController();
    pushPlayerScreen(navigation);
}

void AudioPlaylistController::showAudioDock()
{
    // Passes this screen as host; when it is not on its navigation's stack, nothing changes.
    AudioDock::showInNavigationController(navigationController(), this);
}

void AudioPlaylistController::openAudioPlayer()
{
    // Pushes onto this screen's own navigation controller, unlike playTrackAtPosition, which uses
    // the root's.
    pushPlayerScreen(navigationController());
}

void AudioPlaylistController::playerStateChanged()
{
    // Re-shows the dock, so the toolbar follows the current playing state.
    showAudioDock();
}
