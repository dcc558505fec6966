#include "App/MainInterface.h"

#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"

#include <QVBoxLayout>

namespace {

// Stands in for the launch screens until they are registered.
class RootScreen : public pt::ViewController
{
protected:
    void viewDidLoad() override
    {
        setTitle(QStringLiteral("Pulsetide"));
        auto *label = new pt::Label(QStringLiteral("Pulsetide"), view());
        label->setTextAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(view());
        layout->addWidget(label);
        view()->setAccessibleName(QStringLiteral("root"));
    }
};

} // namespace

namespace MainInterface {

pt::ViewController *instantiate()
{
    return new pt::NavigationController(new RootScreen);
}

} // namespace MainInterface
