/*
 * Runs the sign-in screen: viewDidLoad builds the form in code, viewWillAppear themes it and
 * viewDidLayoutSubviews places it by hand above the keyboard spacer. A sign-in goes from login to
 * startSignIn, continueAfterSignIn and navigateToProgram. The m_busy flag set by hideLoginItems
 * keeps a second sign-in from starting until an alert's close or a failed template check calls
 * showLoginItems. A program sync starts with every sign-in and every skip; a program already
 * stored is used without waiting for it. The on-screen keyboard's height, when the platform
 * reports one, reaches the layout through m_keyboardSpacerHeight.
 */
#include "View/Login/LoginController.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MailComposer.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressHud.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/TextField.h"
#include "Services/Account/AccountService.h"
#include "Services/Brand/BrandService.h"
#include "Services/Config/ConfigService.h"
#include "Services/Program/ProgramService.h"
#include "Services/Program/TemplateService.h"
#include "Utility/PTTranslationService.h"
#include "View/Login/RequestingPasswordResetController.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <exception>

namespace {

// Space at both sides of every form element and below the top layout guide.
constexpr qreal kMargin = 20;

QString localized(const QString &key)
{
    return PTTranslationService::translate(key);
}

// False while no configuration has been loaded, so the skip button then stays out of the
// navigation bar.
bool skipAllowed()
{
    const auto config = ConfigService::shared().config();
    return config && config->boolFeatureForKey(QStringLiteral("skip_login"));
}

// Sets the object name and hands the same widget back, so each form element is created, named and
// stored in one expression.
template <typename T> T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

// The skip button is made here rather than in buildForm, so skipButton() is valid before the view
// loads and viewDidLoad can put it in the bar.
LoginController::LoginController(QObject *parent)
    : pt::ViewController(parent), m_skipButton(new pt::BarButtonItem(QStringLiteral("Skip"), this))
{
    setObjectName(QStringLiteral("Login"));
    setTitle(QStringLiteral("Sign in"));
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    m_skipButton->setAction([this] { skipAction(); });
}

// The keyboard connections go to the application-wide input method, so they are cut here
// explicitly.
LoginController::~LoginController()
{
    for (const auto &connection : std::as_const(m_keyboardConnections))
        QObject::disconnect(connection);
}

void LoginController::viewDidLoad()
{
    // buildForm must run first, because showLoginItems and the lines below use the widgets it
    // creates; showLoginItems also sets the idle state the form starts in.
    buildForm();
    showLoginItems();
    if (skipAllowed())
        navigationItem()->setRightBarButtonItem(m_skipButton, true);
    // The e-mail of a stored account is prefilled; without an account the field is set to empty.
    const AccountPtr account = AccountService().account();
    m_emailField->setText(account ? account->account() : QString());
    // The desktop is asked off the main thread; a slow answer hides the button when it comes.
    pt::MailComposer::whenMailAvailabilityKnown(this, [this](bool canSend) {
        if (canSend)
            return;
        m_needHelp->setHidden(true);
        m_needHelp->setUserInteractionEnabled(false);
    });
    observeKeyboard();
}

// Every widget is a child of the root view. The Return key of either field goes through
// textFieldShouldReturn, and each field's label becomes its accessibility caption.
void LoginController::buildForm()
{
    auto *root = qobject_cast<pt::View *>(view());
    root->setBackgroundColor(Qt::white);
    m_emailLabel = named(new pt::Label(QStringLiteral("E-mail"), root), QStringLiteral("emailLabel"));
    m_emailField = named(new pt::TextField(root), QStringLiteral("emailField"));
    m_emailField->setKeyboardType(pt::TextField::KeyboardType::EmailAddress);
    m_emailField->setReturnKeyType(pt::TextField::ReturnKeyType::Next);
    m_passwordLabel =
        named(new pt::Label(QStringLiteral("Password"), root), QStringLiteral("passwordLabel"));
    m_passwordField = named(new pt::TextField(root), QStringLiteral("passwordField"));
    m_passwordField->setSecureTextEntry(true);
    m_passwordField->setReturnKeyType(pt::TextField::ReturnKeyType::Go);
    for (pt::TextField *field : {m_emailField, m_passwordField})
        field->setShouldReturn([this](pt::TextField *f) { return textFieldShouldReturn(f); });
    pt::Accessibility::setCaption(m_emailField, m_emailLabel);
    pt::Accessibility::setCaption(m_passwordField, m_passwordLabel);

    m_signIn = named(new pt::Button(QStringLiteral("Sign in"), root), QStringLiteral("signIn"));
    m_progress = named(new pt::ActivityIndicator(root), QStringLiteral("progress"));
    m_forgotPassword = named(new pt::Button(QStringLiteral("Forgot your password?"), root),
                             QStringLiteral("forgotPassword"));
    m_needHelp = named(new pt::Button(QStringLiteral("Need help signing in?"), root),
                       QStringLiteral("needHelp"));
    connect(m_signIn, &pt::Button::tapped, this, &LoginController::login);
    connect(m_forgotPassword, &pt::Button::tapped, this, &LoginController::forgotPasswordAction);
    connect(m_needHelp, &pt::Button::tapped, this, &LoginController::needHelpAction);
}

// Theming runs on every appearance, not once at load; the bar and its visibility are touched only
// when the screen sits in a navigation controller.
void LoginController::viewWillAppear(bool animated)
{
    pt::NavigationController *navigation = navigationController();
    if (navigation)
        navigation->setNavigationBarHidden(false, animated);
    const BrandService &brand = BrandService::shared();
    if (navigation)
        brand.themeNavigationAnimated(navigation, animated);
    brand.themeBarButtonItemWithIdentifierWithClass(m_skipButton, std::nullopt,
                                                    QStringLiteral("text"));
    brand.themeButtonWithIdentifierWithClass(m_signIn, std::nullopt, QStringLiteral("primary"));
    brand.themeButtonWithIdentifierWithClass(m_forgotPassword, std::nullopt,
                                             QStringLiteral("generic"));
    brand.themeButtonWithIdentifierWithClass(m_needHelp, std::nullopt, QStringLiteral("generic"));
    for (pt::Label *label : {m_emailLabel, m_passwordLabel})
        brand.themeLabelWithIdentifierWithClass(label, std::nullopt, QStringLiteral("field_label"));
    for (pt::TextField *field : {m_emailField, m_passwordField})
        brand.themeTextFieldWithIdentifierWithClass(field, std::nullopt, std::nullopt);
}

void LoginController::viewDidLayoutSubviews()
{
    // Null until buildForm has run; the keyboard handlers call this method directly and may do so
    // before the view has loaded.
    if (!m_signIn)
        return;
    const QSizeF size = view()->size();
    // Example: a 600-high view with a 300-high keyboard gives spacerTop 300. With a top guide of
    // 64, top is 84, and 84 + 280 = 364 exceeds 300, so top becomes 20. Without a keyboard the
    // form stays at the guide plus the margin.
    const qreal width = size.width() - 2 * kMargin;
    constexpr qreal formHeight = 280;
    qreal top = topLayoutGuideLength() + kMargin;
    // The spacer below the form takes the keyboard's height; the form moves up to stay clear.
    const qreal spacerTop = size.height() - m_keyboardSpacerHeight.constant;
    if (top + formHeight > spacerTop)
        top = std::max(spacerTop - formHeight, -formHeight);
    // Fixed rows from top: label 20, field 40, label 20, field 40, sign-in 44, forgot-password 32
    // and help 32. The last ends at top + 280, which is why formHeight is 280.
    m_emailLabel->setFrame(QRectF(kMargin, top, width, 20));
    m_emailField->setFrame(QRectF(kMargin, top + 24, width, 40));
    m_passwordLabel->setFrame(QRectF(kMargin, top + 74, width, 20));
    m_passwordField->setFrame(QRectF(kMargin, top + 98, width, 40));
    const QRectF signInFrame(kMargin, top + 158, width, 44);
    m_signIn->setFrame(signInFrame);
    // The 20 by 20 indicator is centred on the sign-in button's frame, so it takes that button's
    // place while the button is hidden.
    m_progress->setFrame(QRectF(signInFrame.center() - QPointF(10, 10), QSizeF(20, 20)));
    m_forgotPassword->setFrame(QRectF(kMargin, top + 212, width, 32));
    m_needHelp->setFrame(QRectF(kMargin, top + 248, width, 32));
}

void LoginController::hideLoginItems()
{
    // Set first, because textFieldShouldReturn and login read it to refuse a second sign-in.
    m_busy = true;
    m_progress->startAnimating();
    m_signIn->setHidden(true);
    m_needHelp->setHidden(true);
    m_forgotPassword->setHidden(true);
    // Taking no touches is not enough on a desktop: a field that has the focus still takes
    // keys. The texts stay as they were sent.
    for (pt::TextField *field : {m_emailField, m_passwordField}) {
        field->setUserInteractionEnabled(false);
        field->editor()->setReadOnly(true);
    }
    // Skip is disabled too, so skipping cannot start a navigation while a sign-in is under way.
    m_skipButton->setEnabled(false);
}

void LoginController::showLoginItems()
{
    m_busy = false;
    m_progress->stopAnimating();
    m_signIn->setHidden(false);
    // A desktop without a mail program keeps the help button away for good.
    m_needHelp->setHidden(!m_needHelp->isUserInteractionEnabled());
    m_forgotPassword->setHidden(false);
    for (pt::TextField *field : {m_emailField, m_passwordField}) {
        field->setUserInteractionEnabled(true);
        field->editor()->setReadOnly(false);
    }
    m_skipButton->setEnabled(true);
}

bool LoginController::fieldsPopulated() const
{
    // Both texts must be non-empty; textFieldShouldReturn uses this to choose between signing in
    // and moving the focus.
    return !m_emailField->text().isEmpty() && !m_passwordField->text().isEmpty();
}

bool LoginController::textFieldShouldReturn(pt::TextField *field)
{
    // Returning false while busy leaves the focus where it is and starts nothing.
    if (m_busy)
        return false;
    // With both fields filled, Return in either field signs in and reports true; otherwise the
    // focus moves to the other field and false is returned.
    if (fieldsPopulated()) {
        field->resignFirstResponder();
        login();
        return true;
    }
    if (field == m_emailField)
        m_passwordField->becomeFirstResponder();
    else
        m_emailField->becomeFirstResponder();
    return false;
}

void LoginController::login()
{
    // One sign-in at a time: the button is hidden while busy, but Return and a late tap
    // still arrive here.
    if (m_busy)
        return;
    // An exception while starting the sign-in is caught here and shown as the error alert, whose
    // buttons restore the form.
    try {
        // Texts are taken exactly as typed: spaces count as filled and are sent.
        const bool emailEmpty = m_emailField->text().isEmpty();
        const bool passwordEmpty = m_passwordField->text().isEmpty();
        if (emailEmpty && passwordEmpty)
            showFormAlert(QStringLiteral("missing_all"));
        else if (emailEmpty)
            showFormAlert(QStringLiteral("missing_email"));
        else if (passwordEmpty)
            showFormAlert(QStringLiteral("missing_password"));
        else
            startSignIn();
    } catch (const std::exception &) {
        showErrorAlert();
    }
}

void LoginController::startSignIn()
{
    // Makes the form busy before any request goes out. Each failure path below ends in a form
    // alert, and closing it calls showLoginItems.
    hideLoginItems();
    const AccountService accountService;
    const ProgramService programService;
    // Started first, so the programs are on their way while the member is signed in.
    m_programSync = programService.syncPrograms();
    // The texts are read after hideLoginItems made the fields read-only, so the values sent are
    // the ones login checked.
    accountService.authenticateWithCleartextPassword(m_emailField->text(), m_passwordField->text())
        .then(guarded([this] { continueAfterSignIn(); }))
        .catchError(
            [self = QPointer<LoginController>(this)](const std::optional<pt::Error> &error) {
                // The screen may be gone by the time the request fails; nothing is shown then.
                if (!self)
                    return;
                // The server took the e-mail and password: the member need not retype them, only
                // make room on the device.
                if (error && error->domain == AccountService::SignInNotSavedDomain)
                    self->showFormAlert(QStringLiteral("not_saved"));
                else
                    self->showUnsuccessfulAlert();
            });
}

// A program already stored is used at once; otherwise the sync started by startSignIn decides.
// startSignIn sets m_programSync before the sign-in request, so it holds a value here.
void LoginController::continueAfterSignIn()
{
    if (ProgramPtr program = ProgramService().firstProgram()) {
        navigateToProgram(program);
        return;
    }
    m_programSync
        ->then([self = QPointer<LoginController>(this)](const ProgramList &programs) {
            if (!self)
                return;
            // An empty list after a successful sign-in is shown as an unsuccessful sign-in, and
            // closing that alert lets the member try again.
            if (programs.isEmpty())
                self->showUnsuccessfulAlert();
            else
                self->navigateToProgram(programs.first());
        })
        .catchError(guarded([this] { showUnsuccessfulAlert(); }));
}

// On success the stack's root is replaced by the template's initial screen, which takes this
// screen off the stack; m_busy stays set.
void LoginController::navigateToProgram(const ProgramPtr &program)
{
    const auto storyboardName =
        TemplateService::storyboardForTemplateIdentifier(program->masterTemplate());
    // A template this build cannot show: the member hears that the brand is not ready.
    if (!storyboardName || !pt::StoryboardRegistry::shared().storyboard(*storyboardName)) {
        // The retrieve alert has no close handler, so the form is made idle here instead.
        showProgramRetrieveAlert();
        showLoginItems();
        return;
    }
    if (pt::NavigationController *navigation = navigationController()) {
        navigation->setRootViewController(
            pt::StoryboardRegistry::shared().instantiateInitialViewController(*storyboardName),
            true);
    }
}

// Used by skip, which never makes the form busy, so an empty list only shows the retrieve alert.
void LoginController::navigateToFirstProgramOf(const ProgramList &programs)
{
    if (programs.isEmpty())
        showProgramRetrieveAlert();
    else
        navigateToProgram(programs.first());
}

void LoginController::forgotPasswordAction()
{
    // The e-mail is passed on exactly as typed, and the reset screen is pushed above this one.
    const QString email = m_emailField->text();
    if (email.isEmpty()) {
        // The message and button are the missing-password texts; only the title is the
        // missing-e-mail one.
        pt::AlertOverlay::showAlert(
            localized(QStringLiteral("password_reset.login_screen.missing_email.alert.title")),
            localized(QStringLiteral("password_reset.login_screen.missing_password.alert.message")),
            localized(QStringLiteral("password_reset.login_screen.missing_password.alert.close_button")),
            {});
        return;
    }
    pt::NavigationController *navigation = navigationController();
    pt::Storyboard *board = storyboard();
    // Without a navigation controller or a storyboard the tap does nothing.
    if (!navigation || !board)
        return;
    auto screen = board->instantiateViewController(QStringLiteral("RequestingPasswordReset"));
    // If the scene is some other controller, it is still pushed, but without an e-mail.
    if (auto *requesting = qobject_cast<RequestingPasswordResetController *>(screen.get()))
        requesting->setEmail(email);
    navigation->pushViewController(std::move(screen), true);
}

void LoginController::needHelpAction()
{
    // A tap before the desktop has answered is served once it has.
    pt::MailComposer::whenMailAvailabilityKnown(this,
                                                [this](bool canSend) { composeHelpMail(canSend); });
}

void LoginController::composeHelpMail(bool canSend)
{
    // This alert comes only from a tap; the check in viewDidLoad hides the button silently
    // instead.
    if (!canSend) {
        pt::AlertOverlay::showAlert(QStringLiteral("Sorry"),
                                    QStringLiteral("Your device is not configured to send email"),
                                    QStringLiteral("OK"), {});
        return;
    }
    const auto brand = BrandService::shared().brand();
    // With no brand or no support address the tap does nothing.
    if (!brand || brand->supportEmail.isEmpty())
        return;
    pt::MailComposer::compose({brand->supportEmail}, QStringLiteral("Need Help Signing In"),
                              QStringLiteral("I need help signing in."));
}

void LoginController::skipAction()
{
    const ProgramService programService;
    // Refreshed in every case; with a stored program nobody waits for it.
    const pt::Promise<ProgramList> sync = programService.syncPrograms();
    // With a stored program the screen navigates at once and the sync result is dropped. Otherwise
    // a light progress HUD covers the view until the sync settles.
    if (ProgramPtr program = programService.firstProgram()) {
        navigateToProgram(program);
        return;
    }
    QPointer<pt::ProgressHud> hud =
        pt::ProgressHud::show(view(), QStringLiteral("Please wait"), pt::ProgressHud::Style::Light);
    sync.then([self = QPointer<LoginController>(this)](const ProgramList &programs) {
            if (self)
                self->navigateToFirstProgramOf(programs);
        })
        .catchError(guarded([this] { showProgramRetrieveAlert(); }))
        .finally([hud] {
            if (hud)
                hud->dismiss();
        });
}

void LoginController::showFormAlert(const QString &caseKey)
{
    // Example: caseKey "missing_email" reads login.login_screen.missing_email.alert.title, then
    // .message and .close_button.
    const QString prefix = QStringLiteral("login.login_screen.%1.alert.").arg(caseKey);
    // The alert has no extra buttons, and closing it runs showLoginItems, which is what ends the
    // busy state after a failed sign-in.
    pt::AlertOverlay::showAlert(localized(prefix + QStringLiteral("title")),
                                localized(prefix + QStringLiteral("message")),
                                localized(prefix + QStringLiteral("close_button")), {},
                                guarded([this](int) { showLoginItems(); }));
}

void LoginController::showUnsuccessfulAlert()
{
    showFormAlert(QStringLiteral("unsuccessful"));
}

void LoginController::showErrorAlert()
{
    pt::AlertOverlay::showAlert(
        localized(QStringLiteral("login.login_screen.error.alert.title")),
        localized(QStringLiteral("login.login_screen.error.alert.message")),
        localized(QStringLiteral("login.login_screen.error.alert.close_button")),
        {localized(QStringLiteral("login.login_screen.error.alert.try_again_button"))},
        guarded([this](int index) {
            // The sign-in did not start; its busy state goes before it is tried again.
            showLoginItems();
            // Any other index, such as the close button's, only restores the idle form.
            if (index == 1)
                login();
        }));
}

void LoginController::showProgramRetrieveAlert()
{
    // Unlike the form alerts it has no close handler and leaves the busy state as it is.
    pt::AlertOverlay::showAlert(
        localized(QStringLiteral("login.program_retrieve.unsuccessful.alert.title")),
        localized(QStringLiteral("login.program_retrieve.unsuccessful.alert.message")),
        localized(QStringLiteral("login.program_retrieve.unsuccessful.alert.close_button")), {});
}

void LoginController::observeKeyboard()
{
    // Only platforms with an on-screen keyboard report one; a desktop keeps the spacer at 0.
    QInputMethod *input = QGuiApplication::inputMethod();
    if (!input)
        return;
    // Kept so the destructor can cut them, because the input method is shared by the whole
    // application.
    m_keyboardConnections << connect(input, &QInputMethod::visibleChanged, this, [this, input] {
        if (input->isVisible())
            keyboardDidShow(input->keyboardRectangle());
        else
            keyboardWillBeHidden();
    });
}

// Both corners are mapped into the root view's coordinates. Their vertical distance, at least 0,
// becomes the spacer that viewDidLayoutSubviews moves the form above.
void LoginController::keyboardDidShow(const QRectF &beginFrameInWindow)
{
    QWidget *root = view();
    const QPoint origin = root->mapFrom(root->window(), beginFrameInWindow.topLeft().toPoint());
    const QPoint corner =
        root->mapFrom(root->window(), beginFrameInWindow.bottomRight().toPoint());
    m_keyboardSpacerHeight.constant = std::max(0, corner.y() - origin.y());
    viewDidLayoutSubviews();
}

void LoginController::keyboardWillBeHidden()
{
    // A spacer of 0 puts the form back under the top guide.
    m_keyboardSpacerHeight.constant = 0;
    viewDidLayoutSubviews();
}
