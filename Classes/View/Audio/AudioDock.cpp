#include "View/Audio/AudioDock.h"

#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Audio/AudioService.h"
#include "View/Audio/AudioDockDelegate.h"

AudioDock::AudioDock(const QRectF &frame, QWidget *parent) : pt::View(parent)
{
    setFrame(frame);
    setBackgroundColor(QColor(255, 255, 255, qRound(0.7 * 255)));
}

AudioDock::~AudioDock() = default;

AudioDock *AudioDock::dockInNavigationController(pt::NavigationController *navigation)
{
    if (!navigation)
        return nullptr;
    return qobject_cast<AudioDock *>(navigation->toolbar()->viewWithTag(staticTag));
}

AudioDock *AudioDock::showInNavigationController(pt::NavigationController *navigation,
                                                 AudioDockDelegate *host)
{
    if (!navigation)
        return nullptr;
    navigation->setToolbarHidden(!AudioService::shared().playing(), true);
    AudioDock *dock = dockInNavigationController(navigation);
    if (!dock) {
        pt::Toolbar *toolbar = navigation->toolbar();
        dock = new AudioDock(toolbar->bounds(), toolbar);
        dock->setTag(staticTag);
        toolbar->addSubview(dock);
        dock->setNeedsLayout();
    }
    dock->setDelegate(host);
    return dock;
}

void AudioDock::removeFromNavigationController(pt::NavigationController *navigation)
{
    if (!navigation)
        return;
    navigation->setToolbarHidden(true, true);
    if (AudioDock *dock = dockInNavigationController(navigation)) {
        dock->setDelegate(nullptr);
        // Out of the toolbar at once, so that a host shown in the same turn makes a new one.
        dock->hide();
        dock->setParent(nullptr);
        dock->deleteLater();
    }
}

void AudioDock::updateView()
{
    if (m_delegate)
        m_delegate->playerStateChanged();
}
