/*
 * The root screen builds the launch-image backgrounds from the metadata in SharedData and shows
 * the side for the launch orientation. On the next turn of the main loop it replaces the
 * navigation root with the "Launch" storyboard's initial controller. Before it appears it paints
 * the window white, hides the navigation bar and matches the backgrounds to the status bar's
 * orientation. Each layout stretches both backgrounds over the view.
 */
#include "View/Launch/PulsetideViewController.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/View.h"
#include "Utility/UI/InterfaceOrientation.h"

namespace {

const QString kLaunchStoryboard = QStringLiteral("Launch");

} // namespace

PulsetideViewController::PulsetideViewController(QObject *parent) : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("PulsetideViewController"));
}

void PulsetideViewController::viewDidLoad()
{
    auto *root = qobject_cast<pt::View *>(view());
    m_backgrounds = LaunchImage::Backgrounds::createIn(root);
    const auto metadata = LaunchImage::Metadata::fromSharedData();
    m_backgrounds.setImages(metadata);
    m_backgrounds.setOpacityForOrientation(metadata.orientation);

    // The stack is replaced from the next turn of the loop: this screen is still being
    // shown by the navigation controller while its view loads.
    pt::Dispatch::main(guarded([this] {
        // Without a navigation controller by then, the hand-over does not happen and this screen
        // stays.
        if (pt::NavigationController *navigation = navigationController()) {
            navigation->setRootViewController(
                pt::StoryboardRegistry::shared().instantiateInitialViewController(kLaunchStoryboard),
                true);
        }
    }));
}

void PulsetideViewController::viewWillAppear(bool animated)
{
    QWidget *window = pt::Application::shared().keyWindow();
    // A white window fill shows behind the images wherever they do not yet cover it.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    if (pt::NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    setBackgroundOpacity(int(StatusBar::orientation()));
}

void PulsetideViewController::viewDidLayoutSubviews()
{
    // portrait is null until viewDidLoad has created the backgrounds, so a layout before that is
    // skipped.
    if (m_backgrounds.portrait)
        m_backgrounds.fill(QRectF(QPointF(0, 0), view()->size()));
}
