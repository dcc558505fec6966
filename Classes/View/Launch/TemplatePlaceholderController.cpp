#include "View/Launch/TemplatePlaceholderController.h"

#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Brand/BrandService.h"
#include "Utility/UI/AccountValidation.h"

#include <QVBoxLayout>

TemplatePlaceholderController::TemplatePlaceholderController(const QString &templateName,
                                                             QObject *parent)
    : pt::ViewController(parent), m_templateName(templateName)
{
    setObjectName(templateName);
    setTitle(templateName);
}

TemplatePlaceholderController::~TemplatePlaceholderController()
{
    // This undoes the registration made in viewDidLoad, so notices stop once the screen is gone.
    AccountValidation::unregisterForAccountValidationNotices(this);
}

void TemplatePlaceholderController::viewDidLoad()
{
    auto *root = qobject_cast<pt::View *>(view());
    root->setBackgroundColor(Qt::white);
    auto *label = new pt::Label(m_templateName, root);
    label->setObjectName(QStringLiteral("templateName"));
    label->setTextAlignment(Qt::AlignCenter);
    BrandService::shared().themeLabelWithIdentifierWithClass(label, std::nullopt,
                                                             QStringLiteral("title"));
    // The layout stretches the label over the root view, so its centred alignment centres the name
    // on screen.
    auto *layout = new QVBoxLayout(root);
    layout->addWidget(label);
    // The first screen after sign-in answers a sign-in the server no longer accepts.
    AccountValidation::registerForAccountValidationNotices(this);
}

void TemplatePlaceholderController::viewWillAppear(bool animated)
{
    if (pt::NavigationController *navigation = navigationController())
        BrandService::shared().themeNavigationAnimated(navigation, animated);
}
