// The class detail screen's actions: the header's Share, Play, Watch and Sync, the membership
// gate to the unlock screen, the segues it prepares and the mini player it hosts.
#include "App/SharedData.h"
#include "Platform/Core/ImageSource.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ShareSheet.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Account/AccountService.h"
#include "Services/Audio/AudioService.h"
#include "Services/Brand/BrandService.h"
#include "Services/Download/UserConfigService.h"
#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailController.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailRows.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCell.h"
#include "Templates/Essentials/View/Detail/EssentialsNavigation.h"
#include "Templates/Essentials/View/Detail/EssentialsShareText.h"
#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"
#include "Templates/Essentials/View/Unlock/EssentialsUnlockViewController.h"
#include "Utility/PTTranslationService.h"
#include "View/Audio/AudioDock.h"
#include "View/Audio/AudioPlaylistController.h"
#include "View/Audio/MovieController.h"

namespace {

// The reachability value that sync() treats as wifi; any other value needs cellular downloads to
// be allowed, or else the prompt is shown.
constexpr int kWifi = 1;

// Keys are plain Latin-1 literals, so they are widened before translation.
QString localized(const char *key)
{
    return PTTranslationService::translate(QString::fromLatin1(key));
}

} // namespace

// Returns true when the member may go on. Otherwise it opens the unlock screen and returns false,
// so each caller stops at once.
bool EssentialsClassDetailController::checkAndShowUnlock()
{
    if (AccountService().hasAccountAndValidSubscription())
        return true;
    showUnlock();
    return false;
}

void EssentialsClassDetailController::showUnlock()
{
    // The program comes from the summary first and from the stored class only when there is no
    // summary; with neither, an empty program is sent.
    const EssentialsClassSummaryPtr summary =
        EssentialsClassSummaryService::shared().summaryWithIdentifier(m_classIdentifier);
    QString program;
    if (summary) {
        program = summary->programIdentifier();
    } else if (const EssentialsClassPtr detail =
                   EssentialsClassService::shared().classWithIdentifier(m_classIdentifier)) {
        program = detail->programIdentifier();
    }
    // The program travels as the segue's sender, and prepareForSegue passes it to the unlock
    // screen under either name of the segue.
    performSegueWithIdentifier(pt::Device::current().segueName(QStringLiteral("Unlock")), program);
}

void EssentialsClassDetailController::prepareForSegue(const pt::StoryboardSegue &segue,
                                                      const QVariant &sender)
{
    const QString &name = segue.identifier;
    // Both the device's plain and legacy segue names are accepted, and the sender is read as the
    // identifier string the caller passed.
    if (name == QLatin1String("Unlock") || name == QLatin1String("UnlockLegacy")) {
        if (auto *unlock = qobject_cast<EssentialsUnlockViewController *>(segue.destination))
            unlock->setProgramIdentifier(sender.toString());
    } else if (name == QLatin1String("Guide") || name == QLatin1String("GuideLegacy")) {
        if (auto *guide = qobject_cast<EssentialsGuideViewController *>(segue.destination))
            guide->setGuideIdentifier(sender.toString());
    }
}

void EssentialsClassDetailController::headerCellReference(EssentialsDetailHeaderCell *cell)
{
    // The header cell hands itself in so that the progress timer and the sync status can reach it;
    // viewWillDisappear clears it again.
    m_currentHeaderCell = cell;
}

void EssentialsClassDetailController::share()
{
    const EssentialsClassPtr detail =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    if (!detail)
        return;
    const QString title = detail->title();
    // The shared items are: the text filled with the title and the app name (empty with no brand),
    // then the artwork if it loaded, then the brand's marketing URL if it is valid and not empty.
    const auto present = [title](const QImage &image) {
        const std::optional<Brand> brand = BrandService::shared().brand();
        QVariantList items{
            EssentialsShareText::fill(localized("essentials.detail.share.without_url"), title,
                                      brand ? brand->appName : QString())};
        if (!image.isNull())
            items.append(image);
        if (brand && brand->marketingURL.isValid() && !brand->marketingURL.isEmpty())
            items.append(brand->marketingURL);
        pt::ShareSheet::present(items);
    };
    pt::ImageSource *source = pt::ImageSource::shared();
    // With no image source or no valid artwork URL, the sheet opens at once without an image.
    if (!source || !detail->artworkURL().isValid()) {
        present({});
        return;
    }
    source->load(
        detail->artworkURL(), pt::ImageSource::High,
        guarded([present](const QImage &image, bool, const std::optional<pt::Error> &error) {
            // A load error still opens the sheet, just without the artwork.
            present(error ? QImage() : image);
        }));
}

void EssentialsClassDetailController::pushOnRootNavigation(
    std::unique_ptr<pt::ViewController> screen)
{
    // Without a navigation controller, the screen is dropped here by its unique_ptr and is never
    // shown.
    if (!screen)
        return;
    // Looks first for a root that is itself a navigation controller, then for the root's
    // navigation controller, then for this screen's own.
    pt::ViewController *root = pt::Application::shared().rootViewController();
    auto *navigation = qobject_cast<pt::NavigationController *>(root);
    if (!navigation && root)
        navigation = root->navigationController();
    if (!navigation)
        navigation = navigationController();
    if (navigation)
        navigation->pushViewController(std::move(screen), true);
}

void EssentialsClassDetailController::play()
{
    // Playback needs a subscription; without one, only the unlock screen appears.
    if (!checkAndShowUnlock())
        return;
    const EssentialsClassPtr detail =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    const PlaylistPtr playlist =
        detail ? PlaylistService::shared().playlistWithIdentifier(detail->playlistIdentifier())
               : nullptr;
    // A class that is not stored, or whose playlist is not known, plays nothing.
    if (!playlist)
        return;
    if (playlist->mode() == Playlist::modeOpen) {
        // An open playlist lets the member choose: its list, nothing played yet.
        auto list = std::make_unique<AudioPlaylistController>();
        list->setPlaylistIdentifier(detail->playlistIdentifier());
        pushOnRootNavigation(std::move(list));
        return;
    }
    std::unique_ptr<pt::ViewController> player =
        pt::StoryboardRegistry::shared().instantiateInitialViewController(QStringLiteral("Audio"));
    // Playback starts before the player screen is pushed, so the screen opens on a playlist that
    // is already playing.
    AudioService::shared().playPlaylist(playlist);
    pushOnRootNavigation(std::move(player));
}

void EssentialsClassDetailController::watch()
{
    const EssentialsClassPtr detail =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    if (!detail)
        return;
    // The videos are gathered from the stored class; the player is shown over the root screen when
    // there is one, otherwise over this screen.
    auto *movie = new MovieController(EssentialsClassDetailRows::videosForClass(*detail));
    pt::ViewController *root = pt::Application::shared().rootViewController();
    (root ? root : this)->presentViewController(movie, true);
}

void EssentialsClassDetailController::sync()
{
    if (!checkAndShowUnlock())
        return;
    const EssentialsClassPtr detail =
        EssentialsClassService::shared().classWithIdentifier(m_classIdentifier);
    if (!detail)
        return;
    const QString playlistIdentifier = detail->playlistIdentifier();
    // The download can run later, from the alert, so the refresh is skipped if the screen has gone
    // by then; detail is captured by value and stays alive until then.
    const QPointer<EssentialsClassDetailController> self(this);
    const auto download = [self, playlistIdentifier, detail] {
        PlaylistService::shared().syncPlaylistWithIdentifier(playlistIdentifier);
        if (self)
            self->populateForClass(detail);
    };
    // On wifi, or with cellular downloads allowed, the playlist syncs without a prompt.
    const int reachability = SharedData::shared().value(SharedData::ReachabilityKey).toInt();
    if (UserConfigService::allowCellularDownloads() || reachability == kWifi) {
        download();
        return;
    }
    // Either answer downloads; without the option the download waits for wifi.
    pt::AlertOverlay::showAlert(
        localized("essentials.detail.sync.cellular.alert.title"),
        localized("essentials.detail.sync.cellular.alert.message"),
        localized("essentials.detail.sync.cellular.alert.close_button"),
        {localized("essentials.detail.sync.cellular.alert.enable_cellular_button")},
        [download](int index) {
            // Index 1 is treated as the enable-cellular button: choosing it also turns on cellular
            // downloads for later syncs.
            if (index == 1)
                UserConfigService::setAllowCellularDownloads(true);
            download();
        });
}

void EssentialsClassDetailController::announceSyncFailures(const DownloadFailures &failures)
{
    // Lack of space picks the no_space keys, for example
    // "essentials.detail.sync.no_space.alert.title"; every other failure uses the failed keys.
    const char *const kind = failures.lackOfSpace ? "no_space" : "failed";
    const auto text = [kind](const char *part) {
        return PTTranslationService::translate(
            QStringLiteral("essentials.detail.sync.%1.alert.%2")
                .arg(QLatin1String(kind), QLatin1String(part)));
    };
    pt::AlertOverlay::showAlert(text("title"), text("message"), text("close_button"), {});
}

void EssentialsClassDetailController::showAudioDock()
{
    AudioDock::showInNavigationController(navigationController(), this);
}

void EssentialsClassDetailController::openAudioPlayer()
{
    EssentialsNavigation::pushInitialScene(navigationController(), QStringLiteral("Audio"));
}

void EssentialsClassDetailController::playerStateChanged()
{
    // Each player state change shows the dock again so that it matches the new state.
    showAudioDock();
}
