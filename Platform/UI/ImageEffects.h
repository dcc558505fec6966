#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <functional>

namespace pt {

// Image effects for backgrounds and icons. All work on any thread (QImage only).
namespace ImageEffects {

// The darkening laid over a blurred image so that white text stays readable on it:
// black at this alpha, composited source-over.
constexpr double kBlurTintAlpha = 0.25;

// A box blur of the radius (in image pixels), repeated the given number of times (which
// approaches a Gaussian), edges clamped, then the tint composited over it. Alpha is kept.
QImage blur(const QImage &image, int radius = 42, int iterations = 8,
            const QColor &tint = Qt::black, double tintAlpha = kBlurTintAlpha);

// Test hook: called on the blurring thread at the start of every blur (nothing when empty), so
// that a test sees where and how often blurs run.
void setBlurObserver(std::function<void()> observer);

// Colours an image: the colour, masked by the image's alpha, multiplied with the image.
// So white takes the colour, black stays black and transparent parts stay transparent;
// a colour with alpha a darkens an opaque image to (1 - a) of its brightness and more.
QImage colorize(const QImage &image, const QColor &color);

// A one-colour image (1 by 1 unless told otherwise), to be stretched.
QImage solidImage(const QColor &color, const QSize &size = QSize(1, 1));

} // namespace ImageEffects

} // namespace pt
