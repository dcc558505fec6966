#pragma once

#include "Platform/UI/BlurredImages.h"

#include <QImage>
#include <QSize>

// The blurred artwork behind the class detail, the routine pager and the player screens: the
// artwork darkened with black at alpha 0.2, or while there is none the bundle's placeholder
// "essentials_discover_no_image" coloured #dddddd, then blurred (radius 42, 8 iterations,
// tinted black). Made off the main thread and kept, once per image (pt::BlurredImages).
namespace ArtworkBackground {

// The light placeholder of the class and list screens, and the player's: the same picture in a
// dark grey under the artwork's own darkening, so that the player's white texts stay readable
// on it (on the light one they are white on light grey).
enum class Placeholder { Light, Player };

const pt::BlurredImages::Recipe &artworkRecipe();
const pt::BlurredImages::Recipe &placeholderRecipe(Placeholder kind = Placeholder::Light);
// Blurred the same way, not coloured first.
const pt::BlurredImages::Recipe &plainRecipe();

// The recipes run at once on the calling thread, at full size (tests and comparisons).
QImage blurredArtwork(const QImage &artwork);
QImage blurredPlaceholder(Placeholder kind = Placeholder::Light);

// The bundle's placeholder, as decoded once for everyone.
QImage placeholder();
// A one-colour image of the blurred placeholder's tone: what shows until a blur is ready, so
// that the screen looks as it will rather than blank. Null when the bundle has no placeholder.
QImage placeholderColour(Placeholder kind = Placeholder::Light);

// The backgrounds fill the screen: its longer side in pixels, squared, so that turning the
// phone needs no new blur.
QSize shownPixels();

// Shows the blurred placeholder: at once when it is made, else its plain colour until it is.
void showPlaceholder(pt::BlurredBackground &background, pt::BlurredBackground::Show show,
                     Placeholder kind = Placeholder::Light);
// Shows the blurred artwork once it is made (at once when it is kept); until then the screen
// keeps what it shows. Replaces any earlier request of the same background.
void showArtwork(pt::BlurredBackground &background, const QImage &artwork,
                 pt::BlurredBackground::Show show);

} // namespace ArtworkBackground
