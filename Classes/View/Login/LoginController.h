#pragma once

#include "Platform/Core/Promise.h"
#include "Platform/UI/LayoutConstraint.h"
#include "Platform/UI/ViewController.h"
#include "Services/Program/Program.h"

#include <QRectF>

#include <optional>

namespace pt {
class ActivityIndicator;
class BarButtonItem;
class Button;
class Label;
class TextField;
} // namespace pt

// The sign-in screen, the initial screen of storyboard "Login": e-mail and password, sign-in
// while the brand's programs sync, then the first screen of the first program's template.
// Also the password-reset request, the help mail and, when the brand allows it, skipping.
class LoginController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit LoginController(QObject *parent = nullptr);
    ~LoginController() override;

    pt::Label *emailLabel() const { return m_emailLabel; }
    pt::TextField *emailField() const { return m_emailField; }
    pt::Label *passwordLabel() const { return m_passwordLabel; }
    pt::TextField *passwordField() const { return m_passwordField; }
    pt::ActivityIndicator *progress() const { return m_progress; }
    pt::Button *signIn() const { return m_signIn; }
    pt::Button *forgotPassword() const { return m_forgotPassword; }
    pt::Button *needHelp() const { return m_needHelp; }
    pt::BarButtonItem *skipButton() const { return m_skipButton; }
    const pt::LayoutConstraint &keyboardSpacerHeight() const { return m_keyboardSpacerHeight; }

    void login();
    void hideLoginItems();
    void showLoginItems();
    void navigateToProgram(const ProgramPtr &program);
    void forgotPasswordAction();
    void needHelpAction();
    void skipAction();
    bool fieldsPopulated() const;
    bool textFieldShouldReturn(pt::TextField *field);
    // The keyboard's frame at the start of its animation, in window coordinates.
    void keyboardDidShow(const QRectF &beginFrameInWindow);
    void keyboardWillBeHidden();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void buildForm();
    void startSignIn();
    void continueAfterSignIn();
    void navigateToFirstProgramOf(const ProgramList &programs);
    // An alert of the form by its case in the string tables ("missing_email", "not_saved", ...);
    // closing it makes the form idle again.
    void showFormAlert(const QString &caseKey);
    void showUnsuccessfulAlert();
    void showErrorAlert();
    void showProgramRetrieveAlert();
    void observeKeyboard();
    void composeHelpMail(bool canSend);

    pt::Label *m_emailLabel = nullptr;
    pt::TextField *m_emailField = nullptr;
    pt::Label *m_passwordLabel = nullptr;
    pt::TextField *m_passwordField = nullptr;
    pt::ActivityIndicator *m_progress = nullptr;
    pt::Button *m_signIn = nullptr;
    pt::Button *m_forgotPassword = nullptr;
    pt::Button *m_needHelp = nullptr;
    pt::BarButtonItem *m_skipButton; // owned by this screen
    pt::LayoutConstraint m_keyboardSpacerHeight{0};
    QList<QMetaObject::Connection> m_keyboardConnections;
    // The program sync of the sign-in under way; it decides where to go when no program is
    // stored yet.
    std::optional<pt::Promise<ProgramList>> m_programSync;
    // Between hideLoginItems and showLoginItems: a sign-in is under way (or has succeeded and
    // the stack is about to be replaced); no second one may start.
    bool m_busy = false;
};
