#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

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
};

// The size part of a launch image's name: "WxH" (swapped when the image is for the other
// side of the launch orientation), "-568h" or "-750h" for the tall phones, "@Nx" above
// scale 1.
QString sizeStringForBoundsScaleFromOrientationToOrientation(const QRectF &bounds, double scale,
                                                             int fromOrientation,
                                                             int toOrientation);
// "welcome_<size>.png" for the portrait (to 1) or landscape (to 4) image.
QString imageName(const Metadata &metadata, int toOrientation);
// The bundle's image of that name; a null image when the bundle lacks it.
QImage imageNamed(const QString &name);

// The two full-screen image views of a launch screen, portrait under landscape.
struct Backgrounds
{
    pt::ImageView *portrait = nullptr;
    pt::ImageView *landscape = nullptr;

    static Backgrounds createIn(pt::View *parent);
    void setImages(const Metadata &metadata) const;
    void fill(const QRectF &bounds) const;
    // Portrait shows for orientations 0 to 2, landscape for 3 and 4; other values change
    // nothing.
    void setOpacityForOrientation(int orientation) const;
};

} // namespace LaunchImage
