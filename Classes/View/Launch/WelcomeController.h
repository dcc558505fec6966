#pragma once

#include "App/LaunchDecision/Launch.h"
#include "Platform/UI/LayoutConstraint.h"
#include "Platform/UI/ViewController.h"
#include "Services/Program/Program.h"
#include "View/Launch/LaunchImage.h"

#include <optional>

namespace pt {
class Button;
}

// The welcome screen, the initial screen of storyboard "Launch": the launch image, then the
// route the start-up decision gives (the sign-in choice, a wait for the brand's programs, or
// the first screen of the program's template), plus the background refreshes of the
// account, the membership and the sign-in. Every showing is a new screen and routes again.
class WelcomeController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit WelcomeController(QObject *parent = nullptr);

    pt::ImageView *backgroundPortrait() const { return m_backgrounds.portrait; }
    pt::ImageView *backgroundLandscape() const { return m_backgrounds.landscape; }
    pt::Button *signIn() const { return m_signIn; }
    pt::Button *skipButton() const { return m_skipButton; }
    const pt::LayoutConstraint &signInBottomConstraint() const { return m_signInBottom; }
    const pt::LayoutConstraint &signInSkipSpaceConstraint() const { return m_signInSkipSpace; }

    static QString sizeStringForBoundsScaleFromOrientationToOrientation(const QRectF &bounds,
                                                                        double scale, int from,
                                                                        int to)
    {
        return LaunchImage::sizeStringForBoundsScaleFromOrientationToOrientation(bounds, scale,
                                                                                 from, to);
    }
    void setBackgroundOpacity(int orientation) { m_backgrounds.setOpacityForOrientation(orientation); }
    bool prefersStatusBarHidden() const { return true; }
    void willRotateToInterfaceOrientationDuration(int orientation, double seconds) override;

    void showWelcomeUI();
    void showSkipAction();
    void hideSkipAction();
    void signInAction();
    void skipAction();
    void waitForProgramsForLaunch(const Launch &launch);
    void navigateToProgram(const ProgramPtr &program);
    void launchToStoryboard(const std::optional<QString> &storyboardName);
    void showProgramRetrieveUnsuccessfulAlert();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void routeForLaunch(const Launch &launch);
    void navigateToFirstProgramOf(const ProgramList &programs);
    void layOutButtons();

    LaunchImage::Backgrounds m_backgrounds;
    pt::Button *m_signIn = nullptr;
    pt::Button *m_skipButton = nullptr;
    pt::LayoutConstraint m_signInBottom{20, pt::LayoutConstraint::kDefaultHigh};
    pt::LayoutConstraint m_signInSkipSpace{10, pt::LayoutConstraint::kDefaultLow};
};
