#pragma once

#include "Platform/UI/ViewController.h"
#include "View/Launch/LaunchImage.h"

// The root screen of the main interface: shows the launch image saved at start-up and at
// once hands the navigation stack over to the welcome screen, which shows the same image.
class PulsetideViewController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit PulsetideViewController(QObject *parent = nullptr);

    pt::ImageView *backgroundPortrait() const { return m_backgrounds.portrait; }
    pt::ImageView *backgroundLandscape() const { return m_backgrounds.landscape; }

    static QString sizeStringForBoundsScaleFromOrientationToOrientation(const QRectF &bounds,
                                                                        double scale, int from,
                                                                        int to)
    {
        return LaunchImage::sizeStringForBoundsScaleFromOrientationToOrientation(bounds, scale,
                                                                                 from, to);
    }
    void setBackgroundOpacity(int orientation) { m_backgrounds.setOpacityForOrientation(orientation); }
    bool prefersStatusBarHidden() const { return true; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    LaunchImage::Backgrounds m_backgrounds;
};
