/*
 * Drives the discover screen: viewDidLoad builds the grid with a quilt layout, a pull-to-refresh
 * control, the empty view and an observer of stored summary changes. Each appearance, pull,
 * empty-view refresh, summary change or finished sync ends in populateWithExistingSummaries, which
 * rebuilds the tiles on a worker and hands them to showTiles on the main thread. m_rebuildRunning
 * and m_rebuildAgain keep one rebuild running at a time and fold requests made meanwhile into one
 * more. m_reloadOnNextRebuild, set on each appearance, makes the next result a full reload instead
 * of batch updates.
 */
#include "Templates/Essentials/View/Discover/EssentialsDiscoverController.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/Core/Logging.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/CollectionView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/QuiltLayout.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Account/AccountService.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailController.h"
#include "Templates/Essentials/View/Detail/EssentialsNavigation.h"
#include "Templates/Essentials/View/Detail/EssentialsViewLogging.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverCell.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverCellSizeHelper.h"
#include "Utility/UI/AccountValidation.h"
#include "View/Audio/AudioDock.h"
#include "View/Settings/SettingsViewController.h"

namespace {

// The record class the observer is registered with, so it is summary records whose changes start a
// rebuild.
const QString kSummaryRecordClass = QStringLiteral("EssentialsClassSummary");
// Icon-font items: the settings gear; the signed-in member's item, which leads to the settings
// where signing out lives.
const QString kSettingsGlyph = QStringLiteral("\u2699");
const QString kSignOutGlyph = QStringLiteral("\u21E5");

// Creates a bar button item parented to parent, with name as its objectName.
pt::BarButtonItem *makeItem(const QString &title, const QString &name, QObject *parent)
{
    auto *item = new pt::BarButtonItem(title, parent);
    item->setObjectName(name);
    return item;
}

// Tiles are one allocation each, too many to free on the main thread: a worker frees them.
// Inside the block, not with it: the block itself may well die on this thread, when the worker
// is done with it before the hand-over returns.
void freeOnWorker(EssentialsDiscoverTiles::Rebuilt tiles)
{
    auto doomed = std::make_shared<EssentialsDiscoverTiles::Rebuilt>(std::move(tiles));
    pt::Dispatch::global([doomed = std::move(doomed)]() mutable { doomed.reset(); });
}

} // namespace

// All three items exist from the start; only the settings item is placed here, and viewWillAppear
// chooses between sign-in and sign-out on the right.
EssentialsDiscoverController::EssentialsDiscoverController(QObject *parent)
    : pt::ViewController(parent),
      m_signIn(makeItem(QStringLiteral("Sign in"), QStringLiteral("signIn"), this)),
      m_signOut(makeItem(kSignOutGlyph, QStringLiteral("signOut"), this)),
      m_settings(makeItem(kSettingsGlyph, QStringLiteral("settings"), this))
{
    setObjectName(sceneIdentifier);
    // The actions capture this; the items are children of the controller, so Qt deletes them with
    // it.
    m_signIn->setAction([this] { signInTapped(); });
    m_signOut->setAction([this] { signOutTapped(); });
    m_settings->setAction([this] { settingsTapped(); });
    m_signOut->setAccessibilityLabel(QStringLiteral("Sign out"));
    m_settings->setAccessibilityLabel(QStringLiteral("Settings"));
    navigationItem()->setLeftBarButtonItem(m_settings);
}

EssentialsDiscoverController::~EssentialsDiscoverController()
{
    // Pairs with the registration in viewDidLoad.
    AccountValidation::unregisterForAccountValidationNotices(this);
}

void EssentialsDiscoverController::viewDidLoad()
{
    AccountValidation::registerForAccountValidationNotices(this);
    // The sync engine (with the repositories and the detail-fetch queue) starts with the
    // first screen of the template.
    EssentialsSyncService::shared();

    // Requires the root view to be a pt::View; the grid, and the empty view when it loads, become
    // its children.
    auto *root = qobject_cast<pt::View *>(view());
    root->setBackgroundColor(Qt::white);
    m_collectionView = new pt::CollectionView(root);
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    // The quilt's columns take the whole width; a phone's scroll indicator takes none of it.
    m_collectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The controller answers sections, items and cells from m_dataModel.
    m_collectionView->setDataSource(this);
    // The factory the view uses when it needs a new cell for this identifier.
    m_collectionView->registerCell(EssentialsDiscoverCell::cellIdentifier,
                                   [] { return new EssentialsDiscoverCell; });
    m_collectionView->setLayout(createQuiltLayout());

    // A pull emits valueChanged and runs refreshView, whose finally ends the refreshing.
    m_refreshControl = new pt::RefreshControl(refreshTitle, this);
    connect(m_refreshControl, &pt::RefreshControl::valueChanged, this,
            &EssentialsDiscoverController::refreshView);
    m_collectionView->setRefreshControl(m_refreshControl);

    // The widget is handed to the view tree only if it is an EssentialsDiscoverEmptyView;
    // otherwise the unique_ptr destroys it here and the screen has no empty view, which every use
    // of m_emptyView checks for.
    std::unique_ptr<QWidget> loaded = pt::StoryboardRegistry::shared().loadInterface(
        EssentialsDiscoverEmptyView::interfaceName, this);
    if (auto *empty = qobject_cast<EssentialsDiscoverEmptyView *>(loaded.get())) {
        loaded.release();
        m_emptyView = empty;
        m_emptyView->setParent(root);
        m_emptyView->setDelegate(this);
        m_emptyView->show();
    }

    // The token is kept in m_summaryObserver.
    m_summaryObserver = pt::NotificationCenter::defaultCenter().addObserver(
        pt::RecordAnyChangeNotification,
        [this](const pt::Notification &notification) { handleSummaryChange(notification); },
        kSummaryRecordClass);
    // The first sync is started through the empty view's path, so its spinner shows while that
    // sync runs.
    emptyViewRefresh();
}

void EssentialsDiscoverController::viewWillAppear(bool animated)
{
    // Chosen on every appearance, so the right item shows after the account changed on another
    // screen.
    const bool signedIn = AccountService().hasActiveAccount();
    navigationItem()->setRightBarButtonItem(signedIn ? m_signOut : m_signIn, animated);
    const BrandService &brand = BrandService::shared();
    if (pt::NavigationController *navigation = navigationController())
        brand.themeNavigationAnimated(navigation, animated);
    // Sign-in is themed as text, the two glyph items as icons.
    brand.themeBarButtonItemWithIdentifierWithClass(m_signIn, std::nullopt, QStringLiteral("text"));
    brand.themeBarButtonItemWithIdentifierWithClass(m_signOut, std::nullopt,
                                                    QStringLiteral("icon"));
    brand.themeBarButtonItemWithIdentifierWithClass(m_settings, std::nullopt,
                                                    QStringLiteral("icon"));
    // The block size is recomputed here too, in case the width changed while another screen was on
    // top.
    updateLayoutForOrientation();
    // A fresh list: the rebuild below reloads the view whole. Until it arrives the view keeps
    // showing (and asking for) the tiles it has.
    m_reloadOnNextRebuild = true;
    // The stored summaries show at once; the sync's success rebuilds again from what it stored.
    populateWithExistingSummaries();
    sync();
    showAudioDock();
}

void EssentialsDiscoverController::viewDidLayoutSubviews()
{
    if (!m_collectionView)
        return;
    const QSizeF size = view()->size();
    const qreal top = topLayoutGuideLength();
    const qreal bottom = bottomLayoutGuideLength();
    // The grid and the empty view fill the space between the layout guides: a view 568 high with
    // guides of 64 and 44 gives a frame 460 high at y 64; a negative height is clamped to 0.
    const QRectF between(0, top, size.width(), std::max<qreal>(0, size.height() - top - bottom));
    // toAlignedRect gives the smallest whole-pixel rectangle that contains the frame.
    m_collectionView->setGeometry(between.toAlignedRect());
    if (m_emptyView)
        m_emptyView->setFrame(between);
}

std::unique_ptr<pt::QuiltLayout> EssentialsDiscoverController::createQuiltLayout()
{
    auto layout = std::make_unique<pt::QuiltLayout>();
    layout->blockSize = EssentialsDiscoverCellSizeHelper::blockSizeForDevice();
    // Insets only at the top and bottom; the columns span the full width as computed by the size
    // helper.
    layout->contentInsets = QMarginsF(0, kContentInset, 0, kContentInset);
    // The first tile of a section takes 2 by 2 blocks, every other row 1 by 1; all are inset.
    layout->shapesForSection = [this](int section, int itemCount) {
        const QMarginsF insets(kTileInset, kTileInset, kTileInset, kTileInset);
        // Default shape for every row: one block, inset by kTileInset on all sides, with no
        // exceptions yet.
        pt::QuiltSectionShapes shapes{{QSize(1, 1), insets}, {}};
        // itemCount rules out empty sections; isDiscoverTile reads m_dataModel, which showTiles
        // has already replaced when the grid lays out the new tiles.
        if (itemCount > 0 && isDiscoverTile({section, 0}))
            shapes.exceptions.append({0, {QSize(2, 2), insets}});
        return shapes;
    };
    return layout;
}

void EssentialsDiscoverController::updateLayoutForOrientation()
{
    if (!m_collectionView)
        return;
    // Only a quilt layout has a block size; with any other layout the grid just lays out again.
    if (auto *quilt = dynamic_cast<pt::QuiltLayout *>(m_collectionView->collectionLayout()))
        quilt->blockSize = EssentialsDiscoverCellSizeHelper::blockSizeForDevice();
    m_collectionView->relayout();
}

void EssentialsDiscoverController::didRotateFromInterfaceOrientation(int)
{
    updateLayoutForOrientation();
}

void EssentialsDiscoverController::viewWillTransitionToSize(const QSizeF &)
{
    updateLayoutForOrientation();
}

// On success the tiles are rebuilt from the store; whatever the outcome, the pull control stops
// refreshing.
void EssentialsDiscoverController::sync()
{
    EssentialsSyncService::shared()
        .sync(true)
        .then(guarded([this] { populateWithExistingSummaries(); }))
        .finally(guarded([this] { m_refreshControl->endRefreshing(); }));
}

// The same chain as sync, with a warning logged when the sync fails.
void EssentialsDiscoverController::refreshView()
{
    EssentialsSyncService::shared()
        .sync(true)
        .then(guarded([this] { populateWithExistingSummaries(); }))
        .catchError([] { qCWarning(lcEssentialsView) << "Something went wrong"; })
        .finally(guarded([this] { m_refreshControl->endRefreshing(); }));
}

// The empty view's spinner runs from here until the sync settles; with no empty view only the sync
// runs.
void EssentialsDiscoverController::emptyViewRefresh()
{
    if (m_emptyView)
        m_emptyView->startRefresh();
    EssentialsSyncService::shared()
        .sync(true)
        .then(guarded([this] { populateWithExistingSummaries(); }))
        .catchError([] { qCWarning(lcEssentialsView) << "Something went wrong"; })
        .finally(guarded([this] {
            if (m_emptyView)
                m_emptyView->stopRefresh();
        }));
}

void EssentialsDiscoverController::handleSummaryChange(const pt::Notification &)
{
    populateWithExistingSummaries();
}

void EssentialsDiscoverController::populateWithExistingSummaries()
{
    // Before viewDidLoad there is no grid to fill, and nothing is queued.
    if (!m_collectionView)
        return;
    // One rebuild at a time: a change that comes in meanwhile rebuilds once more after it,
    // from what is stored then.
    if (m_rebuildRunning) {
        m_rebuildAgain = true;
        return;
    }
    m_rebuildRunning = true;
    // Reading every stored summary and diffing the tiles grows with the catalogue: a worker
    // does it against the tiles shown now (or none, to reload), which stay shown until then.
    const pt::RowDataModel shown = m_reloadOnNextRebuild ? pt::RowDataModel() : m_dataModel;
    // The service is taken on the main thread; the worker only calls listings on it.
    EssentialsClassSummaryService *summaries = &EssentialsClassSummaryService::shared();
    // The controller may be destroyed before the worker finishes; the QPointer is checked on the
    // main thread before showTiles is called.
    const QPointer<EssentialsDiscoverController> self(this);
    pt::Dispatch::global([self, shown, summaries] {
        // Held in a shared_ptr so the result can pass to the main-thread block and then be moved
        // out, without copying the tiles.
        auto rebuilt = std::make_shared<EssentialsDiscoverTiles::Rebuilt>(
            EssentialsDiscoverTiles::rebuild(summaries->listings(), shown));
        pt::Dispatch::main([self, rebuilt] {
            if (self)
                self->showTiles(std::move(*rebuilt));
            else
                freeOnWorker(std::move(*rebuilt)); // the screen went meanwhile
        });
    });
}

void EssentialsDiscoverController::showTiles(EssentialsDiscoverTiles::Rebuilt rebuilt)
{
    // Cleared first, so a populate call from here on starts a new rebuild instead of setting
    // m_rebuildAgain.
    m_rebuildRunning = false;
    const bool noTiles = rebuilt.tiles.isEmpty();
    if (m_emptyView) {
        // Unhidden before the fade so it can fade in; the completion hides it only once the alpha
        // has reached 0, whatever its bool says.
        if (noTiles)
            m_emptyView->setHidden(false);
        QPointer<EssentialsDiscoverEmptyView> empty = m_emptyView;
        pt::Animation::animate(
            kEmptyViewFadeSeconds,
            [empty, noTiles] {
                if (empty)
                    empty->setAlpha(noTiles ? 1 : 0);
            },
            [empty, noTiles](bool) {
                if (empty)
                    empty->setHidden(!noTiles);
            });
    }

    // The new tiles become the model before reloadData or the batch updates read it; the old ones
    // are kept only to be freed later.
    pt::RowDataModel previous = std::exchange(m_dataModel, std::move(rebuilt.tiles));
    // Reload when an appearance asked for it or nothing was shown before. Otherwise the diff
    // applies, and it fits: only showTiles changes m_dataModel and rebuilds run one at a time, so
    // previous is the very model the worker diffed against.
    if (m_reloadOnNextRebuild || previous.isEmpty())
        m_collectionView->reloadData();
    else
        m_collectionView->performBatchUpdates(rebuilt.diff);
    m_reloadOnNextRebuild = false;
    // The old tiles and the applied diff are freed on a worker.
    freeOnWorker({std::move(previous), std::move(rebuilt.diff)});
    // Kept tiles take their class's new title (the title is no part of a tile's identity).
    for (const pt::IndexPath &path : m_collectionView->indexPathsForVisibleItems()) {
        if (auto *cell =
                qobject_cast<EssentialsDiscoverCell *>(m_collectionView->cellForItem(path)))
            cell->setTitle(m_dataModel.item(path).data.value<EssentialsDiscoverCellModel>().title);
    }
    // Emitted for every rebuild, before any queued rebuild starts.
    Q_EMIT tilesShown();
    // A change during this rebuild starts one more from what is stored now; with
    // m_reloadOnNextRebuild cleared, that one is applied as a diff.
    if (std::exchange(m_rebuildAgain, false))
        populateWithExistingSummaries();
}

bool EssentialsDiscoverController::isDiscoverTile(const pt::IndexPath &path) const
{
    // Checked so the layout and the delegate methods may ask about any path, such as row 0 of an
    // empty section, without indexing past the model.
    if (path.section < 0 || path.section >= m_dataModel.sectionCount() || path.row < 0 ||
        path.row >= m_dataModel.rowCount(path.section))
        return false;
    // Only rows made for a discover cell count as tiles.
    return m_dataModel.item(path).cellIdentifier == EssentialsDiscoverCell::cellIdentifier;
}

int EssentialsDiscoverController::numberOfSections(pt::ListView *)
{
    return m_dataModel.sectionCount();
}

int EssentialsDiscoverController::numberOfItems(pt::ListView *, int section)
{
    return m_dataModel.rowCount(section);
}

pt::ListCell *EssentialsDiscoverController::cellForItem(pt::ListView *view,
                                                        const pt::IndexPath &path)
{
    // Unlike the delegate methods below, this indexes the model without isDiscoverTile; a cell of
    // another identifier is returned without a model.
    const pt::RowItem &tile = m_dataModel.item(path);
    pt::ListCell *cell = view->dequeueReusableCell(tile.cellIdentifier);
    if (auto *discoverCell = qobject_cast<EssentialsDiscoverCell *>(cell))
        discoverCell->setModel(tile.data.value<EssentialsDiscoverCellModel>());
    return cell;
}

QString EssentialsDiscoverController::accessibleNameForItem(pt::ListView *,
                                                            const pt::IndexPath &path)
{
    // An empty name for anything that is not a discover tile.
    return isDiscoverTile(path)
               ? m_dataModel.item(path).data.value<EssentialsDiscoverCellModel>().title
               : QString();
}

void EssentialsDiscoverController::didSelectItem(pt::ListView *, const pt::IndexPath &path)
{
    // The identifier becomes the segue's sender, which prepareForSegue passes to the detail
    // screen.
    if (isDiscoverTile(path))
        viewDetailForClassIdentifier(
            m_dataModel.item(path).data.value<EssentialsDiscoverCellModel>().identifier);
}

void EssentialsDiscoverController::setTileHighlighted(pt::ListView *view, const pt::IndexPath &path,
                                                      bool highlighted)
{
    if (!isDiscoverTile(path))
        return;
    // A path with no cell on screen has nothing to dim.
    if (pt::ListCell *cell = view->cellForItem(path))
        cell->setHighlighted(highlighted);
}

void EssentialsDiscoverController::didHighlightItem(pt::ListView *view, const pt::IndexPath &path)
{
    setTileHighlighted(view, path, true);
}

void EssentialsDiscoverController::didUnhighlightItem(pt::ListView *view, const pt::IndexPath &path)
{
    setTileHighlighted(view, path, false);
}

void EssentialsDiscoverController::viewDetailForClassIdentifier(const QString &identifier)
{
    // The device picks the segue name from Detail; prepareForSegue accepts either Detail or
    // DetailLegacy.
    performSegueWithIdentifier(pt::Device::current().segueName(QStringLiteral("Detail")),
                               identifier);
}

void EssentialsDiscoverController::prepareForSegue(const pt::StoryboardSegue &segue,
                                                   const QVariant &sender)
{
    if (segue.identifier != QLatin1String("Detail") &&
        segue.identifier != QLatin1String("DetailLegacy"))
        return;
    pt::SystemLog::write(QStringLiteral("The sender is ") + sender.toString());
    // Only a class detail controller receives the identifier carried as sender.
    if (auto *detail = qobject_cast<EssentialsClassDetailController *>(segue.destination))
        detail->setClassIdentifier(sender.toString());
}

void EssentialsDiscoverController::signInTapped()
{
    if (pt::NavigationController *navigation = navigationController()) {
        // Replaces the whole stack with the Login storyboard's initial screen, animated.
        navigation->setRootViewController(
            pt::StoryboardRegistry::shared().instantiateInitialViewController(
                QStringLiteral("Login")),
            true);
    }
}

void EssentialsDiscoverController::settingsTapped()
{
    if (pt::NavigationController *navigation = navigationController())
        navigation->pushViewController(std::make_unique<SettingsViewController>(0), true);
}

void EssentialsDiscoverController::signOutTapped()
{
    // Signing out lives in the settings.
    settingsTapped();
}

void EssentialsDiscoverController::showAudioDock()
{
    // Passes this as the dock's delegate, the AudioDockDelegate whose openAudioPlayer and
    // playerStateChanged are below.
    AudioDock::showInNavigationController(navigationController(), this);
}

void EssentialsDiscoverController::openAudioPlayer()
{
    // Pushes the initial scene of the Audio storyboard onto this navigation stack.
    EssentialsNavigation::pushInitialScene(navigationController(), QStringLiteral("Audio"));
}

void EssentialsDiscoverController::playerStateChanged()
{
    // Each player state change shows the dock again, as each appearance does.
    showAudioDock();
}
