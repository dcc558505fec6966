#pragma once

#include "Platform/UI/LayoutConstraint.h"
#include "Platform/UI/ViewController.h"
#include "Services/Program/Program.h"

class EssentialsMediaPageView;
class PulsetideVideoPlayButton;

namespace pt {
class Button;
class ImageView;
class Label;
} // namespace pt

// A program's marketing content for a member without a valid membership: its unlock title,
// artwork with the video's play button, and body, then a sign-in button (for guests) and a
// help button that writes to the brand's support. The presenter sets the program identifier
// before the screen loads.
class EssentialsUnlockViewController : public pt::ViewController
{
    Q_OBJECT

public:
    static constexpr qreal SignInRowHeight = 44;

    explicit EssentialsUnlockViewController(QObject *parent = nullptr);
    ~EssentialsUnlockViewController() override;

    QString programIdentifier() const { return m_programIdentifier; }
    void setProgramIdentifier(const QString &identifier) { m_programIdentifier = identifier; }

    EssentialsMediaPageView *page() const { return m_page; }
    pt::Label *heading() const;
    pt::Label *body() const;
    pt::ImageView *artwork() const;
    PulsetideVideoPlayButton *playButton() const;
    pt::Button *primary() const { return m_primary; }
    pt::Button *secondary() const { return m_secondary; }
    const pt::LayoutConstraint &signInHeight() const { return m_signInHeight; }

    // Plays the program's unlock video; nothing without one.
    void playTapped();
    // Back to the welcome screen, as the only screen.
    void primaryButtonTapped();
    // A mail to the brand's support, or the "Sorry" alert where mail cannot be sent.
    void secondaryButtonTapped();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void composeHelpMail(bool canSend);

    QString m_programIdentifier;
    ProgramPtr m_program;
    EssentialsMediaPageView *m_page = nullptr;
    pt::Button *m_primary = nullptr;
    pt::Button *m_secondary = nullptr;
    pt::LayoutConstraint m_signInHeight{SignInRowHeight};
    pt::LayoutConstraint m_helpHeight{SignInRowHeight};
};
