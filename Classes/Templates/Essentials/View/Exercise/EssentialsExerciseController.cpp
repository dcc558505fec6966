/*
 * Builds and runs the routine pager. buildViews makes the artwork backdrop, the header with two
 * labels and watch and play buttons, the previous and next bar buttons, and a page view controller
 * whose data source is this controller. Each time the screen appears, viewWillAppear themes the
 * views and populate loads the class artwork, fills the header and sets the page at
 * m_routineIdentifier's position. Pages come from controllerForIndex, which makes one detail
 * controller per routine index and caches it; pageBefore and pageAfter step that index, and
 * didFinishTurning refreshes the header. viewDidLayoutSubviews stacks the header and pages below
 * the top layout guide, over a full-screen artwork view.
 */
#include "Templates/Essentials/View/Exercise/EssentialsExerciseController.h"

#include "Platform/Core/ImageSource.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseDetailController.h"
#include "Utility/UI/ArtworkBackground.h"
#include "View/Audio/AudioDock.h"

namespace {

// Header metrics in points: the play button is a ButtonSize square at the right edge, the watch
// button sits one ButtonGap to its left, and the labels start TextInset in from the left.
constexpr qreal ButtonSize = 44;
constexpr qreal ButtonGap = 8;
constexpr qreal TextInset = 10;
constexpr qreal TitleTop = 8;
constexpr qreal HeaderBottomInset = 10;

// A tap target with a transparent background, so only its title glyph shows over the artwork.
pt::Button *makeButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new pt::Button(title, parent);
    button->setObjectName(name);
    button->setBackgroundColor(Qt::transparent);
    return button;
}

// Zero lines lets the label wrap to as many lines as its text needs, and viewDidLayoutSubviews
// measures that height with sizeThatFits.
pt::Label *makeHeaderLabel(const QString &name, QWidget *parent)
{
    auto *label = new pt::Label(QString(), parent);
    label->setObjectName(name);
    label->setNumberOfLines(0);
    return label;
}

} // namespace

EssentialsExerciseController::EssentialsExerciseController(QObject *parent)
    : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("EssentialsExerciseController"));
}

EssentialsExerciseController::~EssentialsExerciseController()
{
    // Cancels a download that is still in flight; m_artworkLoad is 0 when no download is pending.
    if (m_artworkLoad)
        if (pt::ImageSource *source = pt::ImageSource::shared())
            source->cancel(m_artworkLoad);
    // The dock outlives this screen in the toolbar: it must not call back a screen that is gone.
    if (AudioDock *dock = AudioDock::dockInNavigationController(m_dockNavigation)) {
        // Clears the delegate only while it is still this screen, so a later screen that has taken
        // over the dock keeps it.
        if (dock->delegate() == this)
            dock->setDelegate(nullptr);
    }
}

void EssentialsExerciseController::viewDidLoad()
{
    // Pages cached from an earlier view would belong to the page view controller that buildViews
    // replaces.
    m_controllers.clear();
    buildViews();
}

void EssentialsExerciseController::buildViews()
{
    QWidget *root = view();
    m_header = new pt::View;
    m_header->setObjectName(QStringLiteral("header"));
    m_routineTitle = makeHeaderLabel(QStringLiteral("routineTitle"), m_header);
    m_routineTrack = makeHeaderLabel(QStringLiteral("routineTrack"), m_header);

    m_pageController = new pt::PageViewController;
    m_pageController->setDataSource(this);
    m_pageController->setInterPageSpacing(10);
    if (auto *pages = qobject_cast<pt::View *>(m_pageController->view()))
        pages->setBackgroundColor(Qt::white);

    m_artwork = new pt::ImageView;
    m_artwork->setObjectName(QStringLiteral("artwork"));

    // These buttons get no parent here because the bar button items built below take them as
    // custom views.
    m_prev = makeButton(QStringLiteral("⏮"), QStringLiteral("prev"), nullptr);
    m_next = makeButton(QStringLiteral("⏭"), QStringLiteral("next"), nullptr);
    m_prev->setFrame(QRectF(0, 0, ButtonSize, ButtonSize));
    m_next->setFrame(QRectF(0, 0, ButtonSize, ButtonSize));
    m_prev->setAccessibleName(QStringLiteral("Previous routine"));
    m_next->setAccessibleName(QStringLiteral("Next routine"));
    connect(m_prev, &pt::Button::tapped, this, &EssentialsExerciseController::previousTapped);
    connect(m_next, &pt::Button::tapped, this, &EssentialsExerciseController::nextTapped);
    m_watch = makeButton(QStringLiteral("📹"), QStringLiteral("watch"), m_header);
    m_play = makeButton(QStringLiteral("♫"), QStringLiteral("play"), m_header);
    m_watch->setAccessibleName(QStringLiteral("Watch the routine's video"));
    m_play->setAccessibleName(QStringLiteral("Play the music from this routine"));
    connect(m_watch, &pt::Button::tapped, this, &EssentialsExerciseController::watchTapped);
    connect(m_play, &pt::Button::tapped, this, &EssentialsExerciseController::playTapped);

    // The fixed space pulls the buttons to the bar's edge; prev stands left of next.
    navigationItem()->setRightBarButtonItems({pt::BarButtonItem::fixedSpace(-16),
                                              pt::BarButtonItem::withCustomView(m_next),
                                              pt::BarButtonItem::withCustomView(m_prev)},
                                             false);

    // The artwork is added first, so the header and pages, added after it, draw above it.
    m_artwork->setParent(root);
    m_artwork->show();
    m_header->setParent(root);
    m_header->show();
    // The pager becomes a child view controller before its view joins the hierarchy.
    addChildViewController(m_pageController);
    m_pageController->view()->setParent(root);
    m_pageController->view()->show();
}

void EssentialsExerciseController::viewWillAppear(bool animated)
{
    showAudioDock();
    const BrandService &brand = BrandService::shared();
    brand.themeNavigationAnimatedWithIdentifierWithClass(
        navigationController(), animated, std::nullopt, QStringLiteral("transparent"));
    navigationItem()->setTitle(QString());
    if (auto *root = qobject_cast<pt::View *>(view()))
        root->setBackgroundColor(Qt::white);
    brand.themeLabelWithIdentifierWithClass(
        m_routineTitle, QStringLiteral("essentials_exercise_header_title"), std::nullopt);
    brand.themeLabelWithIdentifierWithClass(
        m_routineTrack, QStringLiteral("essentials_exercise_header_track"), std::nullopt);
    brand.themeButtonWithClass(m_prev, QStringLiteral("icon"));
    brand.themeButtonWithClass(m_next, QStringLiteral("icon"));
    brand.themeButtonWithClass(m_watch, QStringLiteral("icon_small"));
    brand.themeButtonWithClass(m_play, QStringLiteral("icon_small"));
    // Runs on every appearance, so the artwork, header and page are read from the services again
    // each time.
    populate();
}

void EssentialsExerciseController::viewDidLayoutSubviews()
{
    // Layout can run before viewDidLoad has built the subviews.
    if (!m_header)
        return;
    const QRectF bounds(view()->rect());
    m_artwork->setFrame(bounds);
    const qreal width = bounds.width();
    const qreal top = topLayoutGuideLength();
    // Example: a 375-point-wide view puts the watch button at 375 - 44 - 8 - 44 = 279 and gives
    // the labels 279 - 2 × 10 = 259 points.
    const qreal watchLeft = width - ButtonSize - ButtonGap - ButtonSize;
    const qreal textWidth = std::max<qreal>(0, watchLeft - 2 * TextInset);
    const qreal titleHeight = m_routineTitle->sizeThatFits(QSizeF(textWidth, 0)).height();
    const qreal trackHeight = m_routineTrack->sizeThatFits(QSizeF(textWidth, 0)).height();
    // The header grows with the wrapped labels but is never shorter than one button: empty labels
    // give max(8 + 0 + 0 + 10, 44) = 44.
    const qreal headerHeight =
        std::max(TitleTop + titleHeight + trackHeight + HeaderBottomInset, ButtonSize);
    m_header->setFrame(QRectF(0, top, width, headerHeight));
    m_play->setFrame(QRectF(width - ButtonSize, 0, ButtonSize, ButtonSize));
    m_watch->setFrame(QRectF(watchLeft, 0, ButtonSize, ButtonSize));
    m_routineTitle->setFrame(QRectF(TextInset, TitleTop, textWidth, titleHeight));
    m_routineTrack->setFrame(QRectF(TextInset, TitleTop + titleHeight, textWidth, trackHeight));
    const qreal pagesTop = top + headerHeight;
    // The pages fill the space from the header's bottom to the bottom layout guide; a negative
    // span clamps to zero height.
    const qreal pagesBottom = bounds.height() - bottomLayoutGuideLength();
    m_pageController->view()->setGeometry(
        QRectF(0, pagesTop, width, std::max<qreal>(0, pagesBottom - pagesTop)).toRect());
}

EssentialsExerciseDetailController *EssentialsExerciseController::controllerForIndex(quint64 index)
{
    // Pages are cached under the decimal index. The cache holds QPointers, so a page that has been
    // deleted reads as null and is made again.
    const QString key = QString::number(index);
    if (EssentialsExerciseDetailController *page = m_controllers.value(key))
        return page;
    // The class is looked up on every cache miss, so the routines always come from the current
    // class record.
    const EssentialsClassPtr record =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    const QList<EssentialsRoutinePtr> routines =
        record ? record->routines() : QList<EssentialsRoutinePtr>();
    // An index out of range, or a null routine at that position, gives no page.
    if (index >= quint64(routines.size()) || !routines[qsizetype(index)])
        return nullptr;
    auto *page = new EssentialsExerciseDetailController(routines[qsizetype(index)]->identifier());
    page->setIndex(index);
    // A child of the page view controller, so that it finds the pager's navigation controller.
    if (m_pageController)
        m_pageController->addChildViewController(page);
    else
        page->setParent(this);
    m_controllers.insert(key, page);
    return page;
}

EssentialsExerciseDetailController *EssentialsExerciseController::visiblePage() const
{
    return m_pageController
               ? qobject_cast<EssentialsExerciseDetailController *>(m_pageController->currentPage())
               : nullptr;
}

pt::ViewController *EssentialsExerciseController::pageBefore(pt::PageViewController *,
                                                             pt::ViewController *page)
{
    auto *detail = qobject_cast<EssentialsExerciseDetailController *>(page);
    // The first page has nothing before it; subtracting 1 from an unsigned index of 0 would wrap
    // around.
    if (!detail || detail->index() == 0)
        return nullptr;
    return controllerForIndex(detail->index() - 1);
}

pt::ViewController *EssentialsExerciseController::pageAfter(pt::PageViewController *,
                                                            pt::ViewController *page)
{
    auto *detail = qobject_cast<EssentialsExerciseDetailController *>(page);
    // The last page still asks for index + 1; controllerForIndex returns nullptr for a position
    // past the final routine.
    if (!detail || detail->index() >= quint64(routineCount()))
        return nullptr;
    return controllerForIndex(detail->index() + 1);
}

void EssentialsExerciseController::didFinishTurning(pt::PageViewController *, bool,
                                                    pt::ViewController *, bool)
{
    // Finished or cancelled, the header follows the page now shown.
    populateHeaderForVisiblePage();
}

int EssentialsExerciseController::routineCount() const
{
    const EssentialsClassPtr record =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    // A class that cannot be found counts as having no routines.
    return record ? int(record->routines().size()) : 0;
}

void EssentialsExerciseController::populate()
{
    // The first showing has no background yet: the placeholder's colour until a blur is ready.
    if (m_artwork->image().isNull())
        m_artwork->setImage(ArtworkBackground::placeholderColour());
    const EssentialsClassPtr record =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    pt::ImageSource *source = pt::ImageSource::shared();
    // Only one download runs at a time: each call cancels the one before it, and m_artworkLoad
    // stays 0 until a new one starts.
    if (m_artworkLoad && source)
        source->cancel(m_artworkLoad);
    m_artworkLoad = 0;
    const QUrl artworkUrl = record ? record->artworkURL() : QUrl();
    if (artworkUrl.isValid() && !artworkUrl.isEmpty() && source) {
        // The download callback can outlive this screen; the QPointer turns a late callback into a
        // no-op.
        QPointer<EssentialsExerciseController> self(this);
        m_artworkLoad = source->load(artworkUrl, pt::ImageSource::High,
                                     [self](const QImage &image, bool, std::optional<pt::Error>) {
                                         if (!self)
                                             return;
                                         // Cleared before the image is shown, so the destructor
                                         // does not try to cancel a load that has already
                                         // finished.
                                         self->m_artworkLoad = 0;
                                         self->showArtwork(image);
                                     });
    } else {
        // With no usable artwork URL or no shared image source, the blurred placeholder is shown
        // instead.
        showArtwork(QImage());
    }

    const EssentialsRoutinePtr routine =
        EssentialsRoutineService::shared().routineWithIdentifier(m_routineIdentifier);
    // The header and the starting page both follow m_routineIdentifier; if that routine is not
    // found, the pager starts at index 0.
    populateHeaderForRoutineTrack(routine,
                                  EssentialsClassService::shared().trackForRoutine(routine));
    EssentialsExerciseDetailController *page =
        controllerForIndex(routine ? routine->position() : 0);
    // Set in the forward direction without animation, replacing whatever page was shown before.
    m_pageController->setPage(page, pt::PageViewController::Direction::Forward, false, {});
}

void EssentialsExerciseController::showArtwork(const QImage &downloaded)
{
    // Blurs are made off the main thread; the artwork view keeps what it shows until then.
    QPointer<pt::ImageView> artwork = m_artwork;
    // The artwork view may be deleted before the blur finishes; the QPointer turns a late result
    // into a no-op.
    auto show = [artwork](const QImage &blurred) {
        if (artwork)
            artwork->setImage(blurred);
    };
    // A null image stands for a failed or skipped download and selects the placeholder blur.
    if (downloaded.isNull())
        ArtworkBackground::showPlaceholder(m_artworkBlur, show);
    else
        ArtworkBackground::showArtwork(m_artworkBlur, downloaded, show);
}
