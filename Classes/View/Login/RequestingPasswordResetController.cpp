/*
 * Runs the screen that asks the account service for a reset link for m_email as soon as its view
 * loads. viewDidLoad builds a title, a body and a spinner, hides the back button, themes the
 * labels and starts the request, and viewDidLayoutSubviews stacks them through ResetScreenLayout.
 * A successful request pushes the storyboard's RequestedPasswordReset screen, a failure goes to
 * requestFailed, and the spinner stops in either case. The alert from requestFailed either sends
 * the request again or pops to the root screen.
 */
#include "View/Login/RequestingPasswordResetController.h"

#include "Platform/UI/Alert.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Account/AccountService.h"
#include "Services/Brand/BrandService.h"
#include "Utility/PTTranslationService.h"
#include "View/Login/ResetScreenLayout.h"

namespace {

// Looks a Latin-1 key up through the translation service.
QString localized(const char *key)
{
    return PTTranslationService::translate(QString::fromLatin1(key));
}

} // namespace

RequestingPasswordResetController::RequestingPasswordResetController(QObject *parent)
    : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("RequestingPasswordReset"));
}

void RequestingPasswordResetController::viewDidLoad()
{
    auto *root = qobject_cast<pt::View *>(view());
    root->setBackgroundColor(Qt::white);
    m_titleLabel = ResetScreenLayout::makeLabel(root, QStringLiteral("titleLabel"),
                                                QStringLiteral("Resetting your password"));
    m_body = ResetScreenLayout::makeLabel(
        root, QStringLiteral("body"),
        QStringLiteral("We are asking for a link to reset your password. One moment, please."));
    m_indicator = new pt::ActivityIndicator(root);
    m_indicator->setObjectName(QStringLiteral("indicator"));

    // With no back button, the user leaves this screen only by the push on success or by the alert
    // on failure.
    navigationItem()->setHidesBackButton(true);
    const BrandService &brand = BrandService::shared();
    brand.themeLabelWithIdentifierWithClass(m_titleLabel, std::nullopt, QStringLiteral("title"));
    brand.themeLabel(m_body);
    // The request goes out from here, so setEmail must be called before the view loads.
    requestPasswordReset();
}

void RequestingPasswordResetController::viewDidLayoutSubviews()
{
    // Layout can run before viewDidLoad has created the labels, and then nothing is placed.
    if (!m_body)
        return;
    const qreal width = view()->width() - 2 * ResetScreenLayout::Margin;
    const qreal next = ResetScreenLayout::layOutHeadingAndBody(
        m_titleLabel, m_body, topLayoutGuideLength() + 40, width);
    // The 20-point spinner goes 20 points below the body and is centred horizontally. On a
    // 375-point view its x is 375 / 2 - 10 = 177.5.
    m_indicator->setFrame(QRectF(view()->width() / 2 - 10, next, 20, 20));
}

void RequestingPasswordResetController::requestPasswordReset()
{
    m_indicator->startAnimating();
    AccountService()
        .requestPasswordResetForEmail(m_email)
        .then(guarded([this] {
            // The next screen is pushed only when there is both a navigation controller and a
            // storyboard. Otherwise the success leaves this screen as it is.
            if (pt::NavigationController *navigation = navigationController();
                navigation && storyboard()) {
                navigation->pushViewController(
                    storyboard()->instantiateViewController(QStringLiteral("RequestedPasswordReset")),
                    true);
            }
        }))
        .catchError(guarded([this] { requestFailed(); }))
        .finally(guarded([this] { m_indicator->stopAnimating(); }));
}

void RequestingPasswordResetController::requestFailed()
{
    pt::AlertOverlay::showAlert(localized("password_reset.request.failure.alert.title"),
                                localized("password_reset.request.failure.alert.message"),
                                localized("password_reset.request.failure.alert.close_button"),
                                {localized("password_reset.request.failure.alert.try_again_button")},
                                guarded([this](int index) {
                                    // Index 1 sends the request again. Any other index pops to the
                                    // root screen, if there is a navigation controller.
                                    if (index == 1) {
                                        // Stopping the spinner first puts it in a known state
                                        // before requestPasswordReset starts it again.
                                        m_indicator->stopAnimating();
                                        requestPasswordReset();
                                    } else if (pt::NavigationController *navigation =
                                                   navigationController()) {
                                        navigation->popToRootViewController(true);
                                    }
                                }));
}
