#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>

namespace pt {
class ImageView;
class View;
} // namespace pt

// The launch image the root and welcome screens show: the picture of the brand's start
// screen for the size, density and orientation the application started in.
namespace LaunchImage {

// What start-up saved in SharedData about the main screen.
struct Metadata
{
    QRectF bounds;
    double scale = 1;
    int orientation = 0; // the platform's interface orientation, 0 when none was known

    static Metadata fromSharedData();
    // The same values read from the main screen now, as start-up stores them.
    static Metadata ofMainScreen();
};

// The size part of a launch image's name: "WxH" (swapped when the image is for the other
// side of the launch orientation), "-568h" or "-750h" for the tall phones, "@Nx" above
// scale 1.
QString sizeStringForBoundsScaleFromOrientationToOrientation(const QRectF &bounds, double scale,
                                                             int fromOrientation,
                                                             int toOrientation);
// "welcome_<size>.png" for the portrait (to 1) or landscape (to 4) image.
QString imageName(const Metadata &metadata, int toOrientation);
// The bundle's image of that name at its own size; a null image when the bundle lacks it.
QImage imageNamed(const QString &name);

// The two full-screen image views of a launch screen, portrait under landscape. Only the
// image of the orientation shown is decoded; the other one waits until the window turns.
class Backgrounds
{
public:
    pt::ImageView *portrait = nullptr;
    pt::ImageView *landscape = nullptr;

    static Backgrounds createIn(pt::View *parent);
    // Names the two images and sets the one the launch orientation shows.
    void setImages(const Metadata &metadata);
    void fill(const QRectF &bounds) const;
    // Portrait shows for orientations 0 to 2, landscape for 3 and 4; other values change
    // nothing. The image of the side that comes into view is set first.
    void setOpacityForOrientation(int orientation);

private:
    void ensureImage(bool landscapeSide);

    Metadata m_metadata;
    bool m_named = false;
    // The decoded images the views show, held so that the other launch screen shares them.
    std::shared_ptr<const QImage> m_portraitImage;
    std::shared_ptr<const QImage> m_landscapeImage;
};

} // namespace LaunchImage
