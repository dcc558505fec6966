/*
 * The welcome screen shows the launch image while LaunchDirector decides where the launch goes. It
 * then either reveals the sign-in and skip buttons, waits for programs, or replaces the navigation
 * root with a template's storyboard. A pending password-reset token is pushed on top of the
 * result. The buttons start hidden; their positions come from two constraint priorities that
 * showSkipAction and hideSkipAction swap. Every way of failing to reach a program ends in the same
 * alert.
 */
#include "View/Launch/WelcomeController.h"

#include "App/LaunchDecision/LaunchDirector.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressHud.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Account/AccountService.h"
#include "Services/Brand/BrandService.h"
#include "Services/Config/ConfigService.h"
#include "Services/Program/ProgramService.h"
#include "Services/Program/TemplateService.h"
#include "Utility/PTTranslationService.h"
#include "Utility/UI/InterfaceOrientation.h"
#include "View/Launch/UpdatePasswordPresentation.h"

#include <QPointer>

namespace {

constexpr qreal kSideMargin = 20;
constexpr qreal kButtonHeight = 44;

bool featureEnabled(const QString &key)
{
    const auto config = ConfigService::shared().config();
    return config && config->boolFeatureForKey(key);
}

QString localized(const char *key)
{
    return PTTranslationService::translate(QString::fromLatin1(key));
}

} // namespace

WelcomeController::WelcomeController(QObject *parent) : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("Welcome"));
}

void WelcomeController::viewDidLoad()
{
    auto *root = qobject_cast<pt::View *>(view());
    m_backgrounds = LaunchImage::Backgrounds::createIn(root);

    m_signIn = new pt::Button(QStringLiteral("Sign in"), root);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    // Sign-in stays hidden and disabled until showWelcomeUI runs, after a decision or an error.
    m_signIn->setHidden(true);
    m_signIn->setEnabled(false);
    connect(m_signIn, &pt::Button::tapped, this, &WelcomeController::signInAction);

    m_skipButton = new pt::Button(QStringLiteral("Skip"), root);
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    connect(m_skipButton, &pt::Button::tapped, this, &WelcomeController::skipAction);

    const auto metadata = LaunchImage::Metadata::fromSharedData();
    m_backgrounds.setImages(metadata);
    m_backgrounds.setOpacityForOrientation(metadata.orientation);
    // This also gives the first button layout, with skip hidden.
    hideSkipAction();

    LaunchDirector()
        .launch()
        .then([self = QPointer<WelcomeController>(this)](const Launch &launch) {
            if (self)
                self->routeForLaunch(launch);
        })
        .catchError(guarded([this] { showWelcomeUI(); }));
}

void WelcomeController::viewWillAppear(bool animated)
{
    if (pt::NavigationController *navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
        // The welcome screen hosts no mini player: a toolbar a host left showing would lie
        // over its buttons. The next host shows it again.
        navigation->setToolbarHidden(true, animated);
    }
    // The backgrounds follow the current status bar orientation, which may differ from the one
    // saved at launch.
    setBackgroundOpacity(int(StatusBar::orientation()));
    const BrandService &brand = BrandService::shared();
    brand.themeButtonWithIdentifierWithClass(m_signIn, std::nullopt, QStringLiteral("primary"));
    brand.themeButtonWithIdentifierWithClass(m_skipButton, QStringLiteral("welcome_skip"),
                                             QStringLiteral("secondary"));
}

void WelcomeController::viewWillDisappear(bool animated)
{
    // Screens pushed from here, such as Login, get the bar back.
    if (pt::NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void WelcomeController::viewDidLayoutSubviews()
{
    // m_signIn is null until viewDidLoad, so a layout before that is skipped.
    if (!m_signIn)
        return;
    m_backgrounds.fill(QRectF(QPointF(0, 0), view()->size()));
    layOutButtons();
}

void WelcomeController::layOutButtons()
{
    const QSizeF size = view()->size();
    const qreal width = size.width() - 2 * kSideMargin;
    // Skip sits m_signInBottom.constant plus one button height above the bottom. For a 320x568
    // view and a constant of 30, its frame is (20, 494, 280, 44).
    const qreal skipY = size.height() - m_signInBottom.constant - kButtonHeight;
    m_skipButton->setFrame(QRectF(kSideMargin, skipY, width, kButtonHeight));
    // The sign-in button sits at the bottom, or above the skip button when that is shown.
    const qreal signInY = m_signInSkipSpace.winsOver(m_signInBottom)
                              ? skipY - m_signInSkipSpace.constant - kButtonHeight
                              : skipY;
    m_signIn->setFrame(QRectF(kSideMargin, signInY, width, kButtonHeight));
}

void WelcomeController::willRotateToInterfaceOrientationDuration(int orientation, double seconds)
{
    // The alpha swap runs as an animation lasting the rotation, so the two launch images
    // cross-fade.
    pt::Animation::animate(seconds, [this, orientation] { setBackgroundOpacity(orientation); });
}

void WelcomeController::routeForLaunch(const Launch &launch)
{
    // This is marked first, so any link received from here on is shown by its receiver.
    UpdatePasswordPresentation::noteLaunchRouted();
    // Refreshed in the background; their outcomes only matter to later screens.
    const AccountService accountService;
    accountService.fetchLatestAccount();
    accountService.subscription();

    if (launch.requiresLogin) {
        // Placed outside the animation block, so only the fade-in is animated, not the
        // buttons' frames.
        showWelcomeUI();
        // The alphas are zeroed before the animation so the buttons fade in from invisible.
        m_signIn->setAlpha(0);
        m_skipButton->setAlpha(0);
        pt::Animation::animate(
            0.1,
            guarded([this] {
                m_signIn->setAlpha(1);
                m_skipButton->setAlpha(1);
            }),
            {}, QEasingCurve::OutCubic);
    } else {
        // A refusal posts "accountinvalid", which the screen then showing answers; a
        // transport failure leaves the member signed in.
        accountService.validateSignIn();
        // A launch that needs programs but has no promise to wait on falls back to the welcome
        // buttons.
        if (launch.requiresPrograms && launch.programsPromise)
            waitForProgramsForLaunch(launch);
        else if (launch.requiresPrograms)
            showWelcomeUI();
        else
            launchToStoryboard(launch.storyboardName);
    }

    // The decision's token, or one a link brought in after the decision was taken (a link
    // given on the command line arrives while the first welcome screen is deciding).
    if (launch.updatePassword || UpdatePasswordPresentation::hasPendingResetToken())
        UpdatePasswordPresentation::pushForPendingResetToken();
}

void WelcomeController::showWelcomeUI()
{
    m_signIn->setEnabled(true);
    m_signIn->setHidden(false);
    // The feature is read each time the buttons are shown, so the current config decides whether
    // skip appears.
    if (featureEnabled(QStringLiteral("skip_login")))
        showSkipAction();
    else
        hideSkipAction();
}

void WelcomeController::showSkipAction()
{
    // These priorities are what layOutButtons compares to place sign-in above skip.
    m_signInSkipSpace.priority = pt::LayoutConstraint::kDefaultHigh;
    m_signInBottom.priority = pt::LayoutConstraint::kDefaultLow;
    m_skipButton->setHidden(false);
    layOutButtons();
}

void WelcomeController::hideSkipAction()
{
    m_signInSkipSpace.priority = pt::LayoutConstraint::kDefaultLow;
    m_signInBottom.priority = pt::LayoutConstraint::kDefaultHigh;
    m_skipButton->setHidden(true);
    layOutButtons();
}

void WelcomeController::signInAction()
{
    // Login is pushed on top, so the welcome screen stays underneath for going back.
    if (pt::NavigationController *navigation = navigationController()) {
        navigation->pushViewController(
            pt::StoryboardRegistry::shared().instantiateInitialViewController(
                QStringLiteral("Login")),
            true);
    }
}

void WelcomeController::skipAction()
{
    const ProgramService programService;
    // A program already known is used at once; otherwise one is synced while a HUD shows.
    if (ProgramPtr program = programService.firstProgram()) {
        navigateToProgram(program);
        return;
    }
    // The HUD is held weakly so finally does nothing if it has already gone.
    QPointer<pt::ProgressHud> hud = pt::ProgressHud::show(
        view(), localized("hud.in_progress_message"), pt::ProgressHud::Style::ExtraLight);
    programService.syncPrograms()
        .then([self = QPointer<WelcomeController>(this)](const ProgramList &programs) {
            if (self)
                self->navigateToFirstProgramOf(programs);
        })
        .catchError(guarded([this] { showProgramRetrieveUnsuccessfulAlert(); }))
        .finally([hud] {
            if (hud)
                hud->dismiss();
        });
}

void WelcomeController::waitForProgramsForLaunch(const Launch &launch)
{
    if (ProgramPtr program = ProgramService().firstProgram()) {
        navigateToProgram(program);
        return;
    }
    QPointer<pt::ProgressHud> hud = pt::ProgressHud::show(view(), localized("hud.in_progress_message"),
                                                          pt::ProgressHud::Style::Light);
    // routeForLaunch only calls this with a promise; without one the HUD is dismissed and the
    // alert shown.
    if (!launch.programsPromise) {
        hud->dismiss();
        showProgramRetrieveUnsuccessfulAlert();
        return;
    }
    launch.programsPromise
        ->then([self = QPointer<WelcomeController>(this)](const ProgramList &programs) {
            if (self)
                self->navigateToFirstProgramOf(programs);
        })
        .catchError(guarded([this] { showProgramRetrieveUnsuccessfulAlert(); }))
        .finally([hud] {
            if (hud)
                hud->dismiss();
        });
}

void WelcomeController::navigateToFirstProgramOf(const ProgramList &programs)
{
    // An empty program list counts as a failure and shows the alert.
    if (programs.isEmpty())
        showProgramRetrieveUnsuccessfulAlert();
    else
        navigateToProgram(programs.first());
}

void WelcomeController::navigateToProgram(const ProgramPtr &program)
{
    // The storyboard comes from the program's master template; launchToStoryboard handles a
    // template without one.
    launchToStoryboard(TemplateService::storyboardForTemplateIdentifier(program->masterTemplate()));
}

void WelcomeController::launchToStoryboard(const std::optional<QString> &storyboardName)
{
    // A template this build cannot show: the member is told the brand is not ready rather
    // than left on an empty screen.
    if (!storyboardName || !pt::StoryboardRegistry::shared().storyboard(*storyboardName)) {
        // A storyboard name that is not registered also ends here.
        showProgramRetrieveUnsuccessfulAlert();
        return;
    }
    if (pt::NavigationController *navigation = navigationController()) {
        // Setting the root removes the welcome screen from the stack.
        navigation->setRootViewController(
            pt::StoryboardRegistry::shared().instantiateInitialViewController(*storyboardName),
            true);
    }
}

void WelcomeController::showProgramRetrieveUnsuccessfulAlert()
{
    // The alert is titled, worded and buttoned with translated keys and gets an empty final
    // argument.
    pt::AlertOverlay::showAlert(localized("welcome.program_retrieve.unsuccessful.alert.title"),
                                localized("welcome.program_retrieve.unsuccessful.alert.message"),
                                localized("welcome.program_retrieve.unsuccessful.alert.close_button"),
                                {});
}
