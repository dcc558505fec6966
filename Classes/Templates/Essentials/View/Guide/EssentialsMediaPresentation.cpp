/*
 * Provides shared helpers for the media screens: a branded heading style, navigation and
 * play-button theming on each appearance, and full-window video playback. Links are checked
 * through `EssentialsMediaUrls`, so a link that is not a web link counts as absent.
 */
#include "Templates/Essentials/View/Guide/EssentialsMediaPresentation.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaPageView.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaUrls.h"
#include "Templates/Essentials/View/Guide/PulsetideVideoPlayButton.h"
#include "View/Audio/MovieController.h"

namespace EssentialsMediaPresentation {

pt::AttributedText headingText(const QString &title)
{
    // Falls back to a default QFont when the brand gives no text font for size 18.
    const QFont font = BrandService::shared().textFontForSize(18).value_or(QFont());
    return pt::AttributedText(title, font, QColor(QStringLiteral("#333333")));
}

void styleForAppearance(pt::ViewController *screen, EssentialsMediaPageView *page, bool animated,
                        const QUrl &artworkUrl)
{
    pt::NavigationController *navigation = screen->navigationController();
    // A screen outside a navigation stack skips showing the bar, but the theming call below still
    // receives the null controller.
    if (navigation)
        navigation->setNavigationBarHidden(false, animated);
    const BrandService &brand = BrandService::shared();
    brand.themeButtonWithClass(page->playButton(), QStringLiteral("video_play"));
    screen->navigationItem()->setTitle(QString());
    // For example, an artwork link with a file scheme counts as no picture, so the bar is themed
    // "black".
    const bool overPicture = !EssentialsMediaUrls::webUrl(artworkUrl).isEmpty();
    brand.themeNavigationAnimatedWithIdentifierWithClass(navigation, animated, std::nullopt,
                                                         overPicture ? QStringLiteral("transparent")
                                                                     : QStringLiteral("black"));
}

void playVideo(const QUrl &videoUrl)
{
    const QUrl video = EssentialsMediaUrls::webUrl(videoUrl);
    pt::ViewController *root = pt::Application::shared().rootViewController();
    // Nothing is presented for a link that is not a web link, or when the application has no root
    // screen.
    if (video.isEmpty() || !root)
        return;
    // A new player is created on each call and presented animated.
    root->presentViewController(new MovieController({video}), true);
}

} // namespace EssentialsMediaPresentation
