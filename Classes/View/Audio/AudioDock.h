#pragma once

#include "Platform/UI/View.h"

#include <QPointer>

namespace pt {
class NavigationController;
}

class AudioDockDelegate;

// The mini player: a bar in the navigation toolbar of the screens that host it, showing the
// current track and the played time; a tap opens the player screen.
class AudioDock : public pt::View
{
    Q_OBJECT

public:
    // The tag under which a host finds the dock in its navigation controller's toolbar.
    static constexpr int staticTag = 313370;

    explicit AudioDock(const QRectF &frame, QWidget *parent = nullptr);
    ~AudioDock() override;

    AudioDockDelegate *delegate() const { return m_delegate; }
    void setDelegate(AudioDockDelegate *delegate) { m_delegate = delegate; }

    // A host's showing of the dock, run each time it becomes visible and from
    // playerStateChanged: the toolbar shows while the player plays, the dock is made once
    // and the host becomes its delegate.
    static AudioDock *showInNavigationController(pt::NavigationController *navigation,
                                                 AudioDockDelegate *host);
    // The player screen's opposite: hides the toolbar and removes the dock.
    static void removeFromNavigationController(pt::NavigationController *navigation);
    static AudioDock *dockInNavigationController(pt::NavigationController *navigation);

    void updateView();

private:
    AudioDockDelegate *m_delegate = nullptr; // the host screen; it outlives its showing
};
