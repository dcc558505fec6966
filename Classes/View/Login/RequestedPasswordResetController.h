#pragma once

#include "Platform/UI/ViewController.h"

namespace pt {
class Button;
class Label;
} // namespace pt

// "RequestedPasswordReset": confirms that the reset mail is on its way. It takes the
// requesting screen out of the stack, so closing it returns to the sign-in screen.
class RequestedPasswordResetController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit RequestedPasswordResetController(QObject *parent = nullptr);

    pt::Label *titleLabel() const { return m_titleLabel; }
    pt::Label *body() const { return m_body; }
    pt::Button *dismissButton() const { return m_dismissButton; }

    void closeAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    pt::Label *m_titleLabel = nullptr;
    pt::Label *m_body = nullptr;
    pt::Button *m_dismissButton = nullptr;
    bool m_hasAppeared = false;
};
