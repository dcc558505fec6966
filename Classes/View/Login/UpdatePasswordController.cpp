/*
 * Runs the set-password screen: a caption, a secure text field, a set-password button and a
 * spinner that takes the button's place. viewDidLoad builds these and connects the button to
 * submitPassword. viewWillAppear shows and themes the navigation bar and themes the controls, and
 * viewDidLayoutSubviews stacks them. submitPassword swaps the button for the spinner, turns an
 * empty password away with an alert that brings the button back, and otherwise sends the password
 * to the account service. The success alert and the failure alert both end in launchApplication,
 * which pops the screen.
 */
#include "View/Login/UpdatePasswordController.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "Services/Account/AccountService.h"
#include "Services/Brand/BrandService.h"
#include "Utility/PTTranslationService.h"
#include "View/Login/ResetScreenLayout.h"

namespace {

QString localized(const char *key)
{
    return PTTranslationService::translate(QString::fromLatin1(key));
}

} // namespace

UpdatePasswordController::UpdatePasswordController(QObject *parent) : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("UpdatePassword"));
    setTitle(QStringLiteral("New password"));
}

void UpdatePasswordController::viewDidLoad()
{
    auto *root = qobject_cast<pt::View *>(view());
    root->setBackgroundColor(Qt::white);
    m_passwordLabel = ResetScreenLayout::makeLabel(root, QStringLiteral("passwordLabel"),
                                                   QStringLiteral("Choose a new password"));
    m_password = new pt::TextField(root);
    m_password->setObjectName(QStringLiteral("password"));
    // Makes the label the field's caption for accessibility.
    pt::Accessibility::setCaption(m_password, m_passwordLabel);
    m_password->setSecureTextEntry(true);
    m_password->setReturnKeyType(pt::TextField::ReturnKeyType::Done);
    m_setPasswordButton = new pt::Button(QStringLiteral("Set password"), root);
    m_setPasswordButton->setObjectName(QStringLiteral("setPasswordButton"));
    m_progress = new pt::ActivityIndicator(root);
    m_progress->setObjectName(QStringLiteral("progress"));
    connect(m_setPasswordButton, &pt::Button::tapped, this,
            &UpdatePasswordController::submitPassword);
}

void UpdatePasswordController::viewWillAppear(bool animated)
{
    const BrandService &brand = BrandService::shared();
    if (pt::NavigationController *navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        brand.themeNavigationAnimated(navigation, animated);
    }
    brand.themeLabel(m_passwordLabel);
    brand.themeTextField(m_password);
    brand.themeButtonWithClass(m_setPasswordButton, QStringLiteral("primary"));
}

void UpdatePasswordController::viewDidLayoutSubviews()
{
    // Skips layout that runs before viewDidLoad has created the controls.
    if (!m_setPasswordButton)
        return;
    const qreal margin = ResetScreenLayout::Margin;
    const qreal width = view()->width() - 2 * margin;
    const qreal top = topLayoutGuideLength() + 40;
    // With top 60, the caption fills 60 to 80, the field 88 to 128 and the button 148 to 192.
    m_passwordLabel->setFrame(QRectF(margin, top, width, 20));
    m_password->setFrame(QRectF(margin, top + 28, width, 40));
    const QRectF buttonFrame(margin, top + 88, width, 44);
    m_setPasswordButton->setFrame(buttonFrame);
    // The spinner is centred on the button's frame, so it appears where the button was while
    // hideAction keeps the button hidden.
    m_progress->setFrame(QRectF(buttonFrame.center() - QPointF(10, 10), QSizeF(20, 20)));
}

void UpdatePasswordController::submitPassword()
{
    // The button is hidden first, so it cannot be tapped again while the request or an alert is
    // up.
    hideAction();
    const QString password = m_password->text();
    // An empty field sends nothing. Closing this alert calls showAction, which brings the button
    // back and stops the spinner.
    if (password.isEmpty()) {
        pt::AlertOverlay::showAlert(
            localized("password_reset.update_screen.missing_password.alert.title"),
            localized("password_reset.update_screen.missing_password.alert.message"),
            localized("password_reset.update_screen.missing_password.alert.close_button"), {},
            guarded([this](int) { showAction(); }));
        return;
    }
    // Sent as typed. The screen stays busy on both outcomes until it is popped.
    AccountService()
        .updatePassword(password)
        .then(guarded([this] {
            pt::AlertOverlay::showAlert(
                localized("password_reset.update_screen.success.alert.title"),
                localized("password_reset.update_screen.success.alert.message"),
                localized("password_reset.update_screen.success.alert.close_button"), {},
                guarded([this](int) { launchApplication(); }));
        }))
        .catchError(guarded([this] { showSomethingWrongAlert(); }));
}

void UpdatePasswordController::hideAction()
{
    m_setPasswordButton->setHidden(true);
    m_progress->startAnimating();
}

void UpdatePasswordController::showAction()
{
    m_setPasswordButton->setHidden(false);
    m_progress->stopAnimating();
}

void UpdatePasswordController::showSomethingWrongAlert()
{
    pt::AlertOverlay::showAlert(localized("password_reset.update_screen.unsuccessful.alert.title"),
                                localized("password_reset.update_screen.unsuccessful.alert.message"),
                                localized("password_reset.update_screen.unsuccessful.alert.cancel_button"),
                                {}, guarded([this](int) { launchApplication(); }));
}

void UpdatePasswordController::launchApplication()
{
    // Pops back to the screen that pushed this one. Without a navigation controller nothing
    // happens.
    if (pt::NavigationController *navigation = navigationController())
        navigation->popViewController(true);
}
