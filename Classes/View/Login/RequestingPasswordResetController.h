#pragma once

#include "Platform/UI/ViewController.h"



namespace pt {
class ActivityIndicator;
class Label;
} // namespace pt

// "RequestingPasswordReset": sends the reset request for the e-mail address the sign-in
// screen passed on, as soon as it loads, and waits for the answer.
class RequestingPasswordResetController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit RequestingPasswordResetController(QObject *parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString &email) { m_email = email; }
    pt::ActivityIndicator *indicator() const { return m_indicator; }
    pt::Label *titleLabel() const { return m_titleLabel; }
    pt::Label *body() const { return m_body; }

    void requestPasswordReset();
    void requestFailed();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QString m_email;
    pt::ActivityIndicator *m_indicator = nullptr;
    pt::Label *m_titleLabel = nullptr;
    pt::Label *m_body = nullptr;
};
