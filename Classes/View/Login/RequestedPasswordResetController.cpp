/*
 * Shows the confirmation that a reset link was sent, with a close button that pops this screen. On
 * its first appearance it removes the screen just below it from the navigation stack, so closing
 * skips the requesting screen.
 */
#include "View/Login/RequestedPasswordResetController.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Brand/BrandService.h"
#include "View/Login/ResetScreenLayout.h"

#include <utility>

RequestedPasswordResetController::RequestedPasswordResetController(QObject *parent)
    : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("RequestedPasswordReset"));
}

void RequestedPasswordResetController::viewDidLoad()
{
    auto *root = qobject_cast<pt::View *>(view());
    root->setBackgroundColor(Qt::white);
    m_titleLabel = ResetScreenLayout::makeLabel(root, QStringLiteral("titleLabel"),
                                                QStringLiteral("Check your e-mail"));
    m_body = ResetScreenLayout::makeLabel(
        root, QStringLiteral("body"),
        QStringLiteral("We have sent you a link to reset your password. Open it on this "
                       "device to choose a new one."));
    m_dismissButton = new pt::Button(QStringLiteral("Close"), root);
    m_dismissButton->setObjectName(QStringLiteral("dismissButton"));
    connect(m_dismissButton, &pt::Button::tapped, this,
            &RequestedPasswordResetController::closeAction);
}

void RequestedPasswordResetController::viewWillAppear(bool)
{
    const BrandService &brand = BrandService::shared();
    // Theming runs on every appearance, after viewDidLoad has created the widgets.
    brand.themeLabelWithIdentifierWithClass(m_titleLabel, std::nullopt, QStringLiteral("title"));
    brand.themeLabel(m_body);
    brand.themeButtonWithClass(m_dismissButton, QStringLiteral("primary"));
}

void RequestedPasswordResetController::viewDidAppear(bool)
{
    // Only the first appearance follows the requesting screen. A later one (after the
    // set-password screen opened by a reset link was closed over it) would take away the
    // sign-in screen that closing must return to.
    if (std::exchange(m_hasAppeared, true))
        return;
    pt::NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    // Example: the stack sign-in, requesting, requested gives index 2. The entry at 1 is removed,
    // leaving sign-in, requested, and closing pops to sign-in. A screen at index 0, or one not
    // found (-1), leaves the stack as it is.
    QList<pt::ViewController *> stack = navigation->viewControllers();
    const qsizetype index = stack.indexOf(this);
    if (stack.size() > 1 && index > 0) {
        stack.removeAt(index - 1);
        navigation->setViewControllers(stack, false);
    }
}

void RequestedPasswordResetController::viewDidLayoutSubviews()
{
    // Null until viewDidLoad has run.
    if (!m_dismissButton)
        return;
    const qreal width = view()->width() - 2 * ResetScreenLayout::Margin;
    // The heading and body start 40 below the top guide; the helper returns the y below them,
    // where the 44-high button goes.
    const qreal next = ResetScreenLayout::layOutHeadingAndBody(
        m_titleLabel, m_body, topLayoutGuideLength() + 40, width);
    m_dismissButton->setFrame(QRectF(ResetScreenLayout::Margin, next, width, 44));
}

void RequestedPasswordResetController::closeAction()
{
    // After the trim on first appearance, the screen below is the one that was under the
    // requesting screen.
    if (pt::NavigationController *navigation = navigationController())
        navigation->popViewController(true);
}
