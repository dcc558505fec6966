// Draws the demo brand's bundle images: the launch images "welcome_<size>.png" for every
// phone and tablet size the launch screens ask for, and the artwork placeholders.
// Flat shapes only, so the PNGs stay small.

#include "tools/resources/BrandDrawing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>

namespace {

using branddrawing::kPrimary;
using branddrawing::kSecondary;
using branddrawing::pulsePath;

struct LaunchSize
{
    int width;  // points, portrait
    int height; // points, portrait
    int scale;
};

// The launch screens name their image from the saved bounds and scale (see the welcome
// screen's size text): "-568h" for a 568-point side, "-750h" for a 375-point side.
QString sizeText(int width, int height, int scale)
{
    QString text = QStringLiteral("%1x%2").arg(width).arg(height);
    if (width == 568 || height == 568)
        text += QStringLiteral("-568h");
    if (width == 375 || height == 375)
        text += QStringLiteral("-750h");
    if (scale > 1)
        text += QStringLiteral("@%1x").arg(scale);
    return text;
}

QImage launchImage(int widthPoints, int heightPoints, int scale)
{
    QImage image(widthPoints * scale, heightPoints * scale, QImage::Format_RGB32);
    image.fill(kPrimary);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);

    const qreal w = widthPoints, h = heightPoints;
    // The lower band leaves room for the welcome screen's sign-in buttons.
    painter.fillRect(QRectF(0, h * 0.78, w, h * 0.22), kSecondary);

    const qreal markWidth = std::min(w, h) * 0.6;
    const QRectF markArea((w - markWidth) / 2, h * 0.30, markWidth, markWidth * 0.35);
    painter.setPen(
        QPen(Qt::white, std::max(3.0, markWidth / 40), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(pulsePath(markArea));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(std::round(markWidth / 6)));
    painter.setFont(font);
    painter.drawText(QRectF(0, markArea.bottom() + markWidth * 0.08, w, markWidth / 4),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Pulsetide"));
    return image;
}

// A light picture with a grey play mark: tinted and blurred behind class headers, or shown
// while artwork loads.
QImage artworkPlaceholder(int width, int height, const QColor &background)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width, height) * 0.3;
    const QPointF c(width / 2.0, height / 2.0);
    QPainterPath triangle(QPointF(c.x() - side * 0.35, c.y() - side / 2));
    triangle.lineTo(c.x() + side * 0.5, c.y());
    triangle.lineTo(c.x() - side * 0.35, c.y() + side / 2);
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(0xc8, 0xc8, 0xc8));
    return image;
}

QImage profilePicture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(0xee, 0xee, 0xee));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xb0, 0xb0, 0xb0));
    painter.drawEllipse(QPointF(side / 2.0, side * 0.38), side * 0.18, side * 0.18);
    painter.drawEllipse(QPointF(side / 2.0, side * 0.95), side * 0.36, side * 0.32);
    return image;
}

bool save(const QImage &image, const QDir &dir, const QString &name, int quality = -1)
{
    const QString path = dir.filePath(name);
    if (!image.save(path, nullptr, quality)) {
        QTextStream(stderr) << "could not write " << path << '\n';
        return false;
    }
    QTextStream(stdout) << path << '\n';
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: pt_make_brand_images OUTPUT_DIR\n";
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;

    const LaunchSize sizes[] = {
        {320, 480, 1}, {320, 480, 2}, {320, 568, 2}, {375, 667, 2}, {414, 736, 3}, {768, 1024, 2},
    };
    bool ok = true;
    for (const LaunchSize &size : sizes) {
        const QString portrait = sizeText(size.width, size.height, size.scale);
        const QString landscape = sizeText(size.height, size.width, size.scale);
        ok &= save(launchImage(size.width, size.height, size.scale), dir,
                   QStringLiteral("welcome_%1.png").arg(portrait));
        ok &= save(launchImage(size.height, size.width, size.scale), dir,
                   QStringLiteral("welcome_%1.png").arg(landscape));
    }
    ok &= save(artworkPlaceholder(320, 180, Qt::white), dir,
               QStringLiteral("essentials_discover_no_image.png"));
    ok &= save(artworkPlaceholder(320, 180, Qt::white), dir,
               QStringLiteral("essentials_guide_no_image.png"));
    ok &= save(artworkPlaceholder(640, 360, QColor(0xf2, 0xf2, 0xf2)), dir,
               QStringLiteral("essentials_discover_placeholder@2x.jpg"), 80);
    ok &= save(profilePicture(216), dir, QStringLiteral("profile_picture.png"));
    return ok ? 0 : 1;
}
