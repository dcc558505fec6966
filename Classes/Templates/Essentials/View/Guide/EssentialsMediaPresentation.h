#pragma once

#include "Platform/UI/AttributedText.h"

#include <QUrl>

namespace pt {
class ViewController;
}
class EssentialsMediaPageView;

// What the guide and unlock screens do alike around their shared page.
namespace EssentialsMediaPresentation {

// A heading in the brand's text font at 18, dark grey.
pt::AttributedText headingText(const QString &title);

// Each appearance: the navigation bar shown, the play button styled, no title, and the bar
// transparent over a picture or black-on-white without one.
void styleForAppearance(pt::ViewController *screen, EssentialsMediaPageView *page, bool animated,
                        const QUrl &artworkUrl);

// Presents the video player for one web video from the key window's root screen; nothing for
// any other link.
void playVideo(const QUrl &videoUrl);

} // namespace EssentialsMediaPresentation
