/*
 * Shows one program's unlock content with two actions. loadView builds the media page and adds the
 * sign-in and help buttons as rows, each with a height constraint. viewDidLoad relies on those
 * members: it wires the taps, fills the heading, body and media from the program found by
 * m_programIdentifier, and collapses the sign-in row for an active account. viewWillAppear fetches
 * the program again, restyles the page and buttons, and ties the help button's visibility to
 * whether mail can be sent.
 */
#include "Templates/Essentials/View/Unlock/EssentialsUnlockViewController.h"

#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MailComposer.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Account/AccountService.h"
#include "Services/Brand/BrandService.h"
#include "Services/Program/ProgramService.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaPageView.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaPresentation.h"
#include "Templates/Essentials/View/Guide/PulsetideVideoPlayButton.h"
#include "Utility/UI/HtmlPageTemplate.h"

namespace {

// The object name ("primary" or "secondary") tells the two buttons apart by name; the title is the
// visible text.
pt::Button *makeButton(const QString &title, const QString &name)
{
    auto *button = new pt::Button(title);
    button->setObjectName(name);
    return button;
}

// Shared by both failure paths of composeHelpMail: mail not possible, and a compose attempt that
// did not open.
void showCannotSendMailAlert()
{
    pt::AlertOverlay::showAlert(QStringLiteral("Sorry"),
                                QStringLiteral("Your device is not configured to send email"),
                                QStringLiteral("OK"), {});
}

} // namespace

EssentialsUnlockViewController::EssentialsUnlockViewController(QObject *parent)
    : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("EssentialsUnlockViewController"));
}

EssentialsUnlockViewController::~EssentialsUnlockViewController() = default;

// Each of these accessors forwards to the page and answers nullptr until loadView has built it.
pt::Label *EssentialsUnlockViewController::heading() const
{
    return m_page ? m_page->heading() : nullptr;
}

pt::Label *EssentialsUnlockViewController::body() const
{
    return m_page ? m_page->body() : nullptr;
}

pt::ImageView *EssentialsUnlockViewController::artwork() const
{
    return m_page ? m_page->artwork() : nullptr;
}

PulsetideVideoPlayButton *EssentialsUnlockViewController::playButton() const
{
    return m_page ? m_page->playButton() : nullptr;
}

void EssentialsUnlockViewController::loadView()
{
    m_page = new EssentialsMediaPageView;
    m_primary = makeButton(QStringLiteral("Sign In"), QStringLiteral("primary"));
    m_secondary = makeButton(QStringLiteral("Need Help Signing In?"), QStringLiteral("secondary"));
    // The rows' heights follow these constraint members, which start at SignInRowHeight, so
    // viewDidLoad can later collapse the sign-in row by changing its constant.
    m_page->addRow(m_primary, &m_signInHeight);
    m_page->addRow(m_secondary, &m_helpHeight);
    setView(m_page);
}

void EssentialsUnlockViewController::viewDidLoad()
{
    // m_page and both buttons exist only after loadView, so this wiring depends on that order.
    connect(m_page->playButton(), &pt::Button::tapped, this,
            &EssentialsUnlockViewController::playTapped);
    connect(m_primary, &pt::Button::tapped, this,
            &EssentialsUnlockViewController::primaryButtonTapped);
    connect(m_secondary, &pt::Button::tapped, this,
            &EssentialsUnlockViewController::secondaryButtonTapped);

    // A missing program is tolerated: the title stays empty, so the heading keeps its current
    // text, the body gets an empty source and the media gets empty URLs.
    m_program = ProgramService().programWithIdentifier(m_programIdentifier);
    const QString title = m_program ? m_program->unlockTitle() : QString();
    if (!title.isEmpty())
        m_page->heading()->setAttributedText(EssentialsMediaPresentation::headingText(title));
    // The body keeps its paragraphs, lists and pictures.
    m_page->body()->setDocumentBuild(HtmlPageTemplate::documentBuild(
        m_program ? m_program->unlockBody() : QString(),
        QStringLiteral("unlock %1").arg(m_programIdentifier)));
    m_page->showMedia(m_program ? m_program->unlockArtwork() : QUrl(),
                      m_program ? m_program->unlockVideo() : QUrl());

    // A signed-in member gets a sign-in row of height 0 with its button hidden. A guest gets a row
    // of 44, the SignInRowHeight.
    if (AccountService().hasActiveAccount()) {
        m_signInHeight.constant = 0;
        m_primary->setHidden(true);
    } else {
        m_signInHeight.constant = SignInRowHeight;
    }
    // Asks for a new layout so the changed row height takes effect.
    m_page->setNeedsLayout();
}

void EssentialsUnlockViewController::viewWillAppear(bool animated)
{
    // The program is looked up again on each appearance, so the artwork styling follows the
    // service's current data; an absent program passes an empty artwork URL.
    m_program = ProgramService().programWithIdentifier(m_programIdentifier);
    EssentialsMediaPresentation::styleForAppearance(
        this, m_page, animated, m_program ? m_program->unlockArtwork() : QUrl());
    const BrandService &brand = BrandService::shared();
    brand.themeButtonWithClass(m_primary, QStringLiteral("primary"));
    brand.themeButtonWithClass(m_secondary, QStringLiteral("generic"));
    // The desktop is asked off the main thread; its answer shows the help button when it comes.
    m_secondary->setHidden(!pt::MailComposer::canSendMail());
    // The visibility set from canSendMail may change. This callback applies the known answer to
    // the help button and lays the page out again.
    pt::MailComposer::whenMailAvailabilityKnown(this, [this](bool canSend) {
        m_secondary->setHidden(!canSend);
        m_page->setNeedsLayout();
    });
}

void EssentialsUnlockViewController::playTapped()
{
    if (m_program)
        EssentialsMediaPresentation::playVideo(m_program->unlockVideo());
}

void EssentialsUnlockViewController::primaryButtonTapped()
{
    // Nothing happens when the screen has no navigation controller or the Launch storyboard gives
    // no initial screen. Otherwise the Launch screen replaces the whole stack, animated.
    pt::NavigationController *navigation = navigationController();
    auto launch =
        pt::StoryboardRegistry::shared().instantiateInitialViewController(QStringLiteral("Launch"));
    if (navigation && launch)
        navigation->setRootViewController(std::move(launch), true);
}

void EssentialsUnlockViewController::secondaryButtonTapped()
{
    // A tap before the desktop has answered is served once it has.
    pt::MailComposer::whenMailAvailabilityKnown(this,
                                                [this](bool canSend) { composeHelpMail(canSend); });
}

// Runs once mail availability is known; canSend false shows the Sorry alert and stops.
void EssentialsUnlockViewController::composeHelpMail(bool canSend)
{
    if (!canSend) {
        showCannotSendMailAlert();
        return;
    }
    const auto brand = BrandService::shared().brand();
    // Without a brand or a support address, the tap ends silently with no alert.
    if (!brand || brand->supportEmail.isEmpty())
        return;
    const bool opened =
        pt::MailComposer::compose({brand->supportEmail}, QStringLiteral("Need Help Signing In"),
                                  QStringLiteral("I need help signing in."));
    // The desktop may refuse the link after all: say so rather than do nothing.
    if (!opened)
        showCannotSendMailAlert();
}
