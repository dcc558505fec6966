#pragma once

#include "Platform/UI/ViewController.h"



namespace pt {
class ActivityIndicator;
class Button;
class Label;
class TextField;
} // namespace pt

// "UpdatePassword": the set-password screen a reset link leads to. The new password goes to
// the server with the link's token; the screen then pops itself.
class UpdatePasswordController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit UpdatePasswordController(QObject *parent = nullptr);

    pt::Label *passwordLabel() const { return m_passwordLabel; }
    pt::TextField *password() const { return m_password; }
    pt::Button *setPasswordButton() const { return m_setPasswordButton; }
    pt::ActivityIndicator *progress() const { return m_progress; }

    void submitPassword();
    void hideAction();
    void showAction();
    void showSomethingWrongAlert();
    void launchApplication();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    pt::Label *m_passwordLabel = nullptr;
    pt::TextField *m_password = nullptr;
    pt::Button *m_setPasswordButton = nullptr;
    pt::ActivityIndicator *m_progress = nullptr;
};
