/*
 * Runs the class detail screen: a table of a header and rows for one class identifier, built from
 * the stored summary while the full class is missing and from the class once it is stored, over a
 * blurred artwork background. populate() is the hub. Appearance, record notices that name this
 * class, and the end of a detail fetch all lead to it. It shows summary rows and the background at
 * once, then loadInBackground reads the class off the main thread, decides whether to fetch its
 * detail through EssentialsSyncService, and hands rebuilt rows back through rebuildOnMainThread. A
 * shared LoadState records whether a load is running and whether the detail was already requested
 * during this appearance, and background work that outlives the screen still holds it. While
 * visible, a timer feeds playlist download progress to the header cell.
 */
#include "Templates/Essentials/View/Detail/EssentialsClassDetailController.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/Core/ImageSource.h"
#include "Platform/Core/Logging.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/Screen.h"
#include "Services/Account/AccountService.h"
#include "Services/Brand/BrandService.h"
#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailRows.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailGuideCell.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCell.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailRoutineStandardCell.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseController.h"
#include "Utility/PTTranslationService.h"
#include "Utility/PulsetideUtility.h"
#include "Utility/UI/AccountValidation.h"
#include "Utility/UI/ArtworkBackground.h"

#include <QEvent>

namespace {

// Notices are filtered by these record class names, so only summary and class records reach the
// handlers.
const QString kSummaryRecordClass = QStringLiteral("EssentialsClassSummary");
const QString kClassRecordClass = QStringLiteral("EssentialsClass");
constexpr double kBackgroundFadeSeconds = 0.25;

// Gives null for an unknown identifier; the table uses it to create cells, and heightForItem uses
// it to measure rows.
EssentialsDetailCell *makeCell(const QString &cellIdentifier)
{
    if (cellIdentifier == EssentialsDetailHeaderCell::cellIdentifier)
        return new EssentialsDetailHeaderCell;
    if (cellIdentifier == EssentialsDetailRoutineStandardCell::cellIdentifier)
        return new EssentialsDetailRoutineStandardCell;
    if (cellIdentifier == EssentialsDetailGuideCell::cellIdentifier)
        return new EssentialsDetailGuideCell;
    return nullptr;
}

// Keeps the white below the last row in step with the table's content as it scrolls and grows.
class ContentWatcher : public QObject
{
public:
    ContentWatcher(QObject *parent, std::function<void()> changed)
        : QObject(parent), m_changed(std::move(changed))
    {
    }

protected:
    // Scrolling moves the content view and added rows resize it, so both events re-lay the
    // backdrop. The base result is returned, so the event is never swallowed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

} // namespace

EssentialsClassDetailController::EssentialsClassDetailController(QObject *parent)
    : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("EssentialsClassDetail"));
}

EssentialsClassDetailController::~EssentialsClassDetailController()
{
    // Unregisters even when viewWillDisappear has not run; the log line shows the class name and
    // the address in hex without padding.
    AccountValidation::unregisterForAccountValidationNotices(this);
    pt::SystemLog::write(QStringLiteral("EssentialsClassDetailController dealloc: <%1: 0x%2>")
                             .arg(QString::fromLatin1(metaObject()->className()))
                             .arg(quintptr(this), 0, 16));
}

void EssentialsClassDetailController::viewDidLoad()
{
    // Both flags and the height cache start fresh with each loaded view, so a new view may raise
    // the deletion alert once again.
    m_detailLoaded = false;
    m_deleteTriggered = false;
    m_heightCache.clear();

    auto *root = qobject_cast<pt::View *>(view());
    root->setBackgroundColor(Qt::black);
    m_background = new pt::ImageView(root);
    m_background->setObjectName(QStringLiteral("background"));
    m_background->setContentMode(pt::ImageView::ContentMode::AspectFill);
    m_background->setClipsToBounds(true);
    m_lastRowBackdrop = new pt::View(root);
    m_lastRowBackdrop->setObjectName(QStringLiteral("lastRowBackdrop"));
    m_lastRowBackdrop->setBackgroundColor(Qt::white);
    // The tag marks the backdrop view, and layOutLastRowBackdrop keeps it stacked under the table.
    m_lastRowBackdrop->setTag(kLastRowBackdropTag);
    m_tableView = new pt::TableView(root);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // Rows are measured at the whole width; a phone's scroll indicator takes none of it.
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setDataSource(this);
    for (const QString &identifier : {EssentialsDetailHeaderCell::cellIdentifier,
                                      EssentialsDetailRoutineStandardCell::cellIdentifier,
                                      EssentialsDetailGuideCell::cellIdentifier})
        m_tableView->registerCell(identifier, [identifier] { return makeCell(identifier); });
    // The watcher is parented to this controller, so it lives exactly as long as the controller
    // does.
    m_tableView->contentView()->installEventFilter(
        new ContentWatcher(this, [this] { layOutLastRowBackdrop(); }));

    // The header shows its empty state until the first rebuild.
    m_dataModel =
        pt::RowDataModel({pt::RowItem{QStringLiteral("header"), QString(),
                                      EssentialsDetailHeaderCell::cellIdentifier, QVariant()}});
    m_tableView->reloadData();
    // A blurred copy is asked for only when the image view already holds an image; the result is
    // dropped if the view has gone by then.
    if (!m_background->image().isNull()) {
        QPointer<pt::ImageView> background = m_background;
        m_backgroundBlur.request(m_background->image(), ArtworkBackground::shownPixels(),
                                 ArtworkBackground::plainRecipe(),
                                 [background](const QImage &blurred) {
                                     if (background)
                                         background->setImage(blurred);
                                 });
    }
}

void EssentialsClassDetailController::viewWillAppear(bool animated)
{
    showAudioDock();
    if (pt::NavigationController *navigation = navigationController())
        BrandService::shared().themeNavigationAnimatedWithIdentifierWithClass(
            navigation, animated, std::nullopt, QStringLiteral("transparent"));
    navigationItem()->setTitle(QString());
    // Each appearance may request the detail once again.
    m_load->hasRequestedDetail = false;
    // The table keeps an unchanged header cell across a disappearance; take it back so that the
    // progress ticks reach it again.
    if (!m_currentHeaderCell && m_tableView)
        m_currentHeaderCell = qobject_cast<EssentialsDetailHeaderCell *>(
            m_tableView->cellForItem(pt::IndexPath{0, 0}));
    // populate runs before the timer and observers start, so the first progress tick and notice
    // find rows already in place.
    populate();

    // A fresh timer is made on each appearance and destroyed in viewWillDisappear, so ticks run
    // only while the screen is visible.
    m_syncTimer = std::make_unique<QTimer>();
    m_syncTimer->setInterval(kProgressInterval);
    connect(m_syncTimer.get(), &QTimer::timeout, this,
            &EssentialsClassDetailController::handleDownloadProgressUpdate);
    m_syncTimer->start();

    AccountValidation::registerForAccountValidationNotices(this);
    observeRecords();
}

void EssentialsClassDetailController::viewWillDisappear(bool)
{
    // Dropping the timer and the observers stops progress ticks and record notices while the
    // screen is hidden.
    m_syncTimer.reset();
    AccountValidation::unregisterForAccountValidationNotices(this);
    m_recordObservers.clear();
    m_currentHeaderCell = nullptr;
}

void EssentialsClassDetailController::viewDidLayoutSubviews()
{
    if (!m_tableView)
        return;
    const QSizeF size = view()->size();
    m_background->setFrame(QRectF(QPointF(0, 0), size));
    const qreal top = topLayoutGuideLength();
    const qreal bottom = bottomLayoutGuideLength();
    // The table fills the space between the layout guides, and its height never goes below 0: for
    // example, a height of 800 with guides of 64 and 49 gives 687.
    m_tableView->setGeometry(
        QRectF(0, top, size.width(), std::max<qreal>(0, size.height() - top - bottom))
            .toAlignedRect());
    layOutLastRowBackdrop();
}

void EssentialsClassDetailController::layOutLastRowBackdrop()
{
    if (!m_tableView || !m_lastRowBackdrop)
        return;
    const int rows = m_tableView->numberOfItems(0);
    if (rows == 0) {
        m_lastRowBackdrop->setHidden(true);
        return;
    }
    // The backdrop reaches from the last row's bottom, in view coordinates, to the bottom of the
    // view: for example, content at y 64 and a last row ending at 500 give a top of 564, and in a
    // view 800 high that leaves 236.
    const QRectF last = m_tableView->frameForItem(pt::IndexPath{0, rows - 1});
    const QPoint contentOrigin = m_tableView->contentView()->mapTo(view(), QPoint(0, 0));
    const qreal top = contentOrigin.y() + last.bottom();
    // Down to the bottom of the screen, under a translucent toolbar too.
    const qreal bottom = view()->height();
    // It is hidden once the last row reaches the bottom of the view or passes it.
    m_lastRowBackdrop->setHidden(top >= bottom);
    m_lastRowBackdrop->setFrame(QRectF(0, top, view()->width(), std::max<qreal>(0, bottom - top)));
    m_lastRowBackdrop->stackUnder(m_tableView);
}

void EssentialsClassDetailController::observeRecords()
{
    // Cleared first, so that calling this again never doubles the observers; it adds four: updates
    // for summaries, updates for classes, and deletions of both.
    m_recordObservers.clear();
    auto &center = pt::NotificationCenter::defaultCenter();
    m_recordObservers.push_back(center.addObserver(
        pt::RecordUpdateNotification,
        [this](const pt::Notification &notification) { handleSummaryChange(notification); },
        kSummaryRecordClass));
    m_recordObservers.push_back(center.addObserver(
        pt::RecordUpdateNotification,
        [this](const pt::Notification &notification) { handleClassChange(notification); },
        kClassRecordClass));
    for (const QString &recordClass : {kSummaryRecordClass, kClassRecordClass}) {
        m_recordObservers.push_back(center.addObserver(
            pt::RecordDeleteNotification,
            [this](const pt::Notification &notification) { handleDelete(notification); },
            recordClass));
    }
}

bool EssentialsClassDetailController::noticeNamesThisClass(
    const pt::Notification &notification) const
{
    // A notice counts when any of its records has a primary key whose string equals this screen's
    // class identifier.
    for (const pt::RecordPtr &record : pt::RecordNotices::instances(notification)) {
        if (record && record->primaryKeyValue().toString() == m_classIdentifier)
            return true;
    }
    return false;
}

void EssentialsClassDetailController::handleSummaryChange(const pt::Notification &notification)
{
    if (noticeNamesThisClass(notification))
        populate();
}

void EssentialsClassDetailController::handleClassChange(const pt::Notification &notification)
{
    // Class updates rebuild only once class rows have been shown; before that, summary notices and
    // the load itself drive the rows.
    if (m_detailLoaded && noticeNamesThisClass(notification))
        populate();
}

void EssentialsClassDetailController::handleDelete(const pt::Notification &notification)
{
    // The summary and the class share the flag, so losing both raises one alert.
    if (m_deleteTriggered || !noticeNamesThisClass(notification))
        return;
    // The flag is reset only in viewDidLoad, so each loaded view raises at most one alert; its
    // button pops to the root screen.
    m_deleteTriggered = true;
    pt::AlertOverlay::showAlert(
        PTTranslationService::translate(
            QStringLiteral("essentials.detail.content_not_available_title")),
        PTTranslationService::translate(
            QStringLiteral("essentials.detail.content_not_available_message")),
        PTTranslationService::translate(
            QStringLiteral("essentials.detail.content_not_available_button")),
        {}, guarded([this](int) {
            if (pt::NavigationController *navigation = navigationController())
                navigation->popToRootViewController(true);
        }));
}

void EssentialsClassDetailController::populate()
{
    const EssentialsClassSummaryPtr summary =
        EssentialsClassSummaryService::shared().summaryWithIdentifier(m_classIdentifier);
    // Only when the class is not already cached are summary rows shown at once, marked as loading;
    // a cached class is left to the background load.
    if (!EssentialsClassService::shared().classWithIdentifierCachedOnly(m_classIdentifier, true)) {
        m_load->loading = true;
        populateForSummary(summary);
    }
    showBackgroundForSummary(summary);
    // Runs on every populate, so each notice starts a fresh background read.
    loadInBackground(summary);
}

void EssentialsClassDetailController::showBackgroundForSummary(
    const EssentialsClassSummaryPtr &summary)
{
    if (!m_background)
        return;
    QPointer<pt::ImageView> background = m_background;
    // Blurs are made off the main thread; until the placeholder's is ready, its plain colour.
    ArtworkBackground::showPlaceholder(m_backgroundBlur, [background](const QImage &image) {
        if (background)
            background->setImage(image);
    });
    pt::ImageSource *source = pt::ImageSource::shared();
    const QUrl artwork = summary ? summary->artworkURL() : QUrl();
    if (!source || !artwork.isValid())
        return;
    const QPointer<EssentialsClassDetailController> self(this);
    source->load(artwork, pt::ImageSource::High,
                 [self](const QImage &image, bool, const std::optional<pt::Error> &) {
                     if (image.isNull() || !self || !self->m_background)
                         return;
                     QPointer<pt::ImageView> background = self->m_background;
                     ArtworkBackground::showArtwork(
                         self->m_backgroundBlur, image, [background](const QImage &blurred) {
                             if (!background)
                                 return;
                             pt::Animation::transitionCrossDissolve(
                                 background, kBackgroundFadeSeconds,
                                 [background, blurred] { background->setImage(blurred); });
                         });
                 });
}

void EssentialsClassDetailController::loadInBackground(const EssentialsClassSummaryPtr &summary)
{
    const QPointer<EssentialsClassDetailController> self(this);
    const std::shared_ptr<LoadState> load = m_load;
    const QString identifier = m_classIdentifier;
    pt::Dispatch::global([self, load, identifier, summary] {
        const EssentialsClassPtr detail =
            EssentialsClassService::shared().classWithIdentifier(identifier);
        load->loading = true;
        // With no stored class, the summary is shown and the detail is fetched, with classStored
        // false so the new class appears after a delay.
        if (!detail) {
            if (!summary) {
                // Nothing to fetch by: the summary is gone, and its deletion notice tells the
                // member so.
                load->loading = false;
                rebuildOnMainThread(self, [](auto &screen) { screen.populateForSummary({}); });
                return;
            }
            rebuildOnMainThread(self,
                                [summary](auto &screen) { screen.populateForSummary(summary); });
            requestDetail(self, load, identifier, summary, false);
            return;
        }
        const bool entitled = AccountService().hasAccountAndValidSubscription();
        // A fetch needs a summary and no earlier request during this appearance, plus either an
        // entitled member with an incomplete class or a summary whose server update time differs
        // from the class's. For example, an entitled member with a complete class and equal times
        // gets no fetch, and loading ends here.
        const bool current = summary && summary->serverUpdatedAt() == detail->serverUpdatedAt();
        const bool fetch =
            !load->hasRequestedDetail && summary && ((entitled && !detail->complete()) || !current);
        if (!fetch)
            load->loading = false;
        // Class rows are shown whether or not a fetch follows; they are rebuilt again when the
        // fetch ends.
        rebuildOnMainThread(self, [detail](auto &screen) { screen.populateForClass(detail); });
        if (fetch)
            requestDetail(self, load, identifier, summary, true);
    });
}

void EssentialsClassDetailController::rebuildOnMainThread(
    const QPointer<EssentialsClassDetailController> &self,
    const std::function<void(EssentialsClassDetailController &)> &rebuild)
{
    pt::Dispatch::handOver(self, rebuild);
}

void EssentialsClassDetailController::requestDetail(
    const QPointer<EssentialsClassDetailController> &self, const std::shared_ptr<LoadState> &load,
    const QString &identifier, const EssentialsClassSummaryPtr &summary, bool classStored)
{
    // Set before the call, so that a populate during the fetch never starts a second request.
    load->hasRequestedDetail = true;
    EssentialsSyncService::shared()
        .syncClassDetailForIdentifier(summary->identifier())
        .then([self, load, identifier, classStored] {
            const EssentialsClassPtr fresh =
                EssentialsClassService::shared().classWithIdentifier(identifier);
            const auto show = [self, load, identifier, fresh] {
                // Loading ends even when the screen has gone, so the shared state never stays in
                // the loading state.
                load->loading = false;
                if (!self)
                    return;
                if (fresh)
                    self->populateForClass(fresh);
                else
                    self->populateForSummary(
                        EssentialsClassSummaryService::shared().summaryWithIdentifier(identifier));
            };
            // A class that was not stored is shown a while after its detail arrived.
            if (classStored || !self)
                show();
            else
                pt::Dispatch::mainAfter(kNewClassDelay, self, show);
        })
        .catchError([self, load, summary] {
            // On failure, the summary rows stand in for the detail and loading ends.
            load->loading = false;
            if (self)
                self->populateForSummary(summary);
        });
}

void EssentialsClassDetailController::populateForClass(const EssentialsClassPtr &detail)
{
    if (!detail)
        return;
    const PlaylistService &playlists = PlaylistService::shared();
    const QString playlistIdentifier = detail->playlistIdentifier();
    EssentialsClassDetailRows::PlaylistState playlist;
    playlist.playlist = playlists.playlistWithIdentifier(playlistIdentifier);
    // The playlist's state decides what the rows show: the playlist, whether it needs a sync, and
    // whether a sync is running.
    playlist.syncRequired = playlists.syncRequiredForPlaylistWithIdentifier(playlistIdentifier);
    playlist.syncing = playlists.isSyncInProgressForPlaylistWithIdentifier(playlistIdentifier);
    // The rows are applied only when they differ, so repeated notices that change nothing leave
    // the table alone.
    applyRows(EssentialsClassDetailRows::rowsForClass(*detail, playlist, m_load->loading), true);
    // From here on, class update notices rebuild the screen as well.
    m_detailLoaded = true;
}

void EssentialsClassDetailController::populateForSummary(const EssentialsClassSummaryPtr &summary)
{
    // The summary may be null; the rows are still built for this screen's identifier and may
    // change the table even when unchanged.
    applyRows(
        EssentialsClassDetailRows::rowsForSummary(summary, m_classIdentifier, m_load->loading),
        false);
}

void EssentialsClassDetailController::applyRows(const QList<pt::RowItem> &rows,
                                                bool onlyWhenChanged)
{
    const pt::RowDataModel previous = m_dataModel;
    // The model is replaced even with no table and no changes, so the data source always answers
    // from the latest rows.
    m_dataModel = pt::RowDataModel(rows);
    const pt::RowDiff diff = pt::RowDataModel::diff(previous, m_dataModel);
    if (!m_tableView || (onlyWhenChanged && !diff.hasChanges()))
        return;
    m_tableView->applyDiff(previous, diff);
    layOutLastRowBackdrop();
}

void EssentialsClassDetailController::handleDownloadProgressUpdate()
{
    // Skipped while the screen is hidden or no header cell is known; the work itself runs on the
    // main thread.
    if (!isVisible() || !m_currentHeaderCell)
        return;
    pt::Dispatch::main(guarded([this] {
        const EssentialsClassPtr detail =
            EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
        if (!detail)
            return;
        const DownloadProgress progress =
            PlaylistService::shared().syncProgressForPlaylistWithIdentifier(
                detail->playlistIdentifier());
        const DownloadFailures failures =
            PlaylistService::shared().takeSyncFailuresForPlaylistWithIdentifier(
                detail->playlistIdentifier());
        // The rows are rebuilt when a download reaches exactly 1.0 or reports failures, so the
        // finished or failed state shows in them.
        if (progress.downloadProgress == 1.0f || failures.count > 0)
            populateForClass(detail);
        if (m_currentHeaderCell)
            m_currentHeaderCell->updateProgress(progress.downloadProgress);
        updateSyncStatus();
        // The alert comes after the rows and the header have been updated.
        if (failures.count > 0)
            announceSyncFailures(failures);
    }));
}

void EssentialsClassDetailController::updateSyncStatus()
{
    const EssentialsClassPtr detail =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    if (!detail || !m_currentHeaderCell)
        return;
    m_currentHeaderCell->updateSyncStatus(
        PlaylistService::shared().isSyncInProgressForPlaylistWithIdentifier(
            detail->playlistIdentifier()));
}

int EssentialsClassDetailController::numberOfItems(pt::ListView *, int section)
{
    return m_dataModel.rowCount(section);
}

pt::ListCell *EssentialsClassDetailController::cellForItem(pt::ListView *view,
                                                           const pt::IndexPath &path)
{
    const pt::RowItem &row = m_dataModel.item(path);
    // Assumes that every row's identifier is one of the three cell types registered in
    // viewDidLoad.
    pt::ListCell *cell = view->dequeueReusableCell(row.cellIdentifier);
    cell->setBackgroundColor(Qt::white);
    if (auto *header = qobject_cast<EssentialsDetailHeaderCell *>(cell)) {
        // The header is transparent so the blurred artwork shows through; it also gets this
        // controller as its delegate and keeps its empty state when the row has no data.
        header->setBackgroundColor(Qt::transparent);
        header->setDelegate(this);
        if (row.data.isValid())
            header->setRowData(row.data);
    } else if (auto *detailCell = qobject_cast<EssentialsDetailCell *>(cell)) {
        detailCell->setAccessory(pt::ListCell::Accessory::DisclosureIndicator);
        detailCell->setRowData(row.data);
    }
    cell->setNeedsLayout();
    cell->update();
    return cell;
}

qreal EssentialsClassDetailController::heightForItem(pt::ListView *view, const pt::IndexPath &path)
{
    const pt::RowItem &row = m_dataModel.item(path);
    // Row identifiers that are not numbers, such as "header", give 0; those rows are measured
    // every time and never cached.
    const quint64 key = row.identifier.toULongLong();
    if (key != 0) {
        if (const auto cached = m_heightCache.object(key))
            return *cached;
    }
    // Measured on a cell of its own, as the row shows: its content alone decides the height.
    std::unique_ptr<EssentialsDetailCell> measuring(makeCell(row.cellIdentifier));
    qreal fitted = 0;
    if (measuring) {
        if (!qobject_cast<EssentialsDetailHeaderCell *>(measuring.get()))
            measuring->setAccessory(pt::ListCell::Accessory::DisclosureIndicator);
        if (row.data.isValid())
            measuring->setRowData(row.data);
        // A measuring cell has the same accessory and data as the shown row, so the fitted height
        // matches the cell on screen.
        fitted = measuring->fittingHeightForWidth(view->viewport()->width());
    }
    // A row is never lower than 44; one that fits in 44 gets one more for its separator.
    const qreal height = fitted + 1 < kMinimumRowHeight + 1 ? kMinimumRowHeight : fitted + 1;
    if (key != 0)
        m_heightCache.insert(key, height);
    return height;
}

bool EssentialsClassDetailController::shouldHighlightItem(pt::ListView *, const pt::IndexPath &path)
{
    // Every row except the header can be highlighted.
    return m_dataModel.item(path).cellIdentifier != EssentialsDetailHeaderCell::cellIdentifier;
}

void EssentialsClassDetailController::didSelectItem(pt::ListView *view, const pt::IndexPath &path)
{
    const pt::RowItem &row = m_dataModel.item(path);
    // Routine rows need a subscription and open the exercise screen for that routine; guide rows
    // segue only when the stored class has a guide.
    if (row.cellIdentifier == EssentialsDetailRoutineStandardCell::cellIdentifier) {
        if (checkAndShowUnlock()) {
            auto exercise = std::make_unique<EssentialsExerciseController>();
            exercise->setClassIdentifier(m_classIdentifier);
            exercise->setRoutineIdentifier(
                row.data.value<EssentialsDetailRoutineCellModel>().identifier);
            if (pt::NavigationController *navigation = navigationController())
                navigation->pushViewController(std::move(exercise), true);
        }
    } else if (row.cellIdentifier == EssentialsDetailGuideCell::cellIdentifier) {
        const EssentialsClassPtr detail =
            EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
        if (detail && detail->guide())
            performSegueWithIdentifier(pt::Device::current().segueName(QStringLiteral("Guide")),
                                       detail->guide()->identifier());
    }
    // The row is deselected whatever was chosen, including when the unlock screen appeared
    // instead.
    view->deselectItem(path, true);
}
