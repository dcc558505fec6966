// The pager's header and its buttons: filling the header for a routine, turning pages from
// the navigation bar, the video, the music and the mini player.
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Audio/AudioService.h"
#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseController.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseDetailController.h"
#include "Utility/PulsetideUtility.h"
#include "View/Audio/AudioDock.h"
#include "View/Audio/MovieController.h"

#include <limits>

namespace {

const QString AudioStoryboard = QStringLiteral("Audio");
// Compared against the class's playlist mode to decide whether the play button is shown.
const QString IntegratedMode = QStringLiteral("INTEGRATED");

std::unique_ptr<pt::ViewController> audioPlayerScreen()
{
    // Each call builds a new screen from the Audio storyboard's initial scene; callers check for
    // null before pushing.
    return pt::StoryboardRegistry::shared().instantiateInitialViewController(AudioStoryboard);
}

} // namespace

void EssentialsExerciseController::populateHeaderForRoutineTrack(
    const EssentialsRoutinePtr &routine, const TrackPtr &track)
{
    // A null routine keeps the previous routine identifier.
    if (routine)
        m_routineIdentifier = routine->identifier();
    const quint64 position = routine ? routine->position() : 0;
    // The title is one-based, so position 0 shows "1".
    navigationItem()->setTitle(QString::number(position + 1));
    setPageTitle(routine);
    setPageTrack(track);

    const EssentialsClassPtr record =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    const quint64 count = record ? quint64(record->routines().size()) : 0;
    m_prev->setEnabled(position != 0);
    // Next is disabled on the last routine: in a class of 5 routines, position 4 gives 4 + 1 == 5.
    m_next->setEnabled(position + 1 != count);
    m_watch->setHidden(!routine || routine->videoURL().isEmpty());
    // Play needs the class in integrated playlist mode and a playlist that needs no sync.
    const bool playable = record && record->playlistMode() == IntegratedMode &&
                          !PlaylistService::shared().syncRequiredForPlaylistWithIdentifier(
                              record->playlistIdentifier());
    m_play->setHidden(!playable);
    // Buttons and texts may have changed size or visibility, so the root view is laid out again.
    if (auto *root = qobject_cast<pt::View *>(view()))
        root->setNeedsLayout();
}

void EssentialsExerciseController::setPageTitle(const EssentialsRoutinePtr &routine)
{
    m_routineTitle->setText(routine ? routine->title() : QString());
}

void EssentialsExerciseController::setPageTrack(const TrackPtr &track)
{
    // A missing track or an untitled track clears the label.
    if (!track || track->title().isEmpty()) {
        m_routineTrack->setText(QString());
        return;
    }
    const quint64 seconds = track->durationSeconds();
    // A zero duration shows the title alone, without a time.
    if (seconds == 0) {
        m_routineTrack->setText(track->title());
        return;
    }
    // Durations beyond uint's range are clamped before formatting.
    const uint shown = uint(std::min<quint64>(seconds, std::numeric_limits<uint>::max()));
    m_routineTrack->setText(
        QStringLiteral("%1 %2").arg(track->title(), PulsetideUtility::formattedDuration(shown)));
}

QList<QUrl> EssentialsExerciseController::videosForRoutine(const EssentialsRoutinePtr &routine)
{
    // No routine or no video gives an empty list, which the movie controller is still given.
    if (!routine || routine->videoURL().isEmpty())
        return {};
    return {routine->videoURL()};
}

void EssentialsExerciseController::populateHeaderForVisiblePage()
{
    EssentialsExerciseDetailController *page = visiblePage();
    // With no visible page the header keeps what it showed before.
    if (!page)
        return;
    const EssentialsRoutinePtr routine =
        EssentialsRoutineService::shared().routineWithIdentifier(page->routineIdentifier());
    populateHeaderForRoutineTrack(routine,
                                  EssentialsClassService::shared().trackForRoutine(routine));
}

void EssentialsExerciseController::turnToIndex(quint64 index,
                                               pt::PageViewController::Direction direction)
{
    EssentialsExerciseDetailController *target = controllerForIndex(index);
    if (!target)
        return;
    m_pageController->setPage(target, direction, true,
                              [self = QPointer<EssentialsExerciseController>(this)](bool) {
                                  if (self)
                                      self->populateHeaderForVisiblePage();
                              });
}

void EssentialsExerciseController::nextTapped()
{
    const EssentialsExerciseDetailController *page = visiblePage();
    // The index may reach the routine count; turnToIndex does nothing when controllerForIndex
    // returns no page.
    if (page && page->index() < quint64(routineCount()))
        turnToIndex(page->index() + 1, pt::PageViewController::Direction::Forward);
}

void EssentialsExerciseController::previousTapped()
{
    const EssentialsExerciseDetailController *page = visiblePage();
    // Page 0 has no page before it, so the tap is ignored.
    if (page && page->index() != 0)
        turnToIndex(page->index() - 1, pt::PageViewController::Direction::Reverse);
}

void EssentialsExerciseController::watchTapped()
{
    const EssentialsExerciseDetailController *page = visiblePage();
    pt::ViewController *root = pt::Application::shared().rootViewController();
    // Both a visible page and a root controller are required to present the movie.
    if (!page || !root)
        return;
    const EssentialsRoutinePtr routine =
        EssentialsRoutineService::shared().routineWithIdentifier(page->routineIdentifier());
    root->presentViewController(new MovieController(videosForRoutine(routine)), true);
}

void EssentialsExerciseController::playTapped()
{
    const EssentialsExerciseDetailController *page = visiblePage();
    if (!page)
        return;
    const EssentialsClassPtr record =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    const EssentialsRoutinePtr routine =
        EssentialsRoutineService::shared().routineWithIdentifier(page->routineIdentifier());
    const PlaylistPtr playlist = PlaylistService::shared().playlistWithIdentifier(
        record ? record->playlistIdentifier() : QString());
    // An index past the playlist's tracks plays nothing; the player screen still opens.
    AudioService::shared().playPlaylistAtIndex(playlist, routine ? routine->position() : 0);

    pt::ViewController *root = pt::Application::shared().rootViewController();
    auto *navigation = qobject_cast<pt::NavigationController *>(root);
    // The root may itself be the navigation controller; otherwise its own navigation controller is
    // used.
    if (!navigation && root)
        navigation = root->navigationController();
    auto player = audioPlayerScreen();
    if (navigation && player)
        navigation->pushViewController(std::move(player), true);
}

void EssentialsExerciseController::showAudioDock()
{
    // The navigation controller is kept so the dock stays tied to it.
    m_dockNavigation = navigationController();
    AudioDock::showInNavigationController(m_dockNavigation, this);
}

void EssentialsExerciseController::openAudioPlayer()
{
    // Unlike playTapped, this pushes onto this controller's own navigation controller, not the
    // root's.
    pt::NavigationController *navigation = navigationController();
    auto player = audioPlayerScreen();
    if (navigation && player)
        navigation->pushViewController(std::move(player), true);
}

void EssentialsExerciseController::playerStateChanged()
{
    // Every player state change shows the dock again in the current navigation controller.
    showAudioDock();
}
