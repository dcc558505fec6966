#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/View.h"

#include <QPointer>

namespace pt {
class Button;
class Label;
class NavigationController;
} // namespace pt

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

    AudioDockDelegate *delegate() const;
    // Held weakly: a host screen that is a QObject may go while the dock stays.
    void setDelegate(AudioDockDelegate *delegate);

    // A host's showing of the dock, run each time it becomes visible and from
    // playerStateChanged: the toolbar shows while the player plays, the dock is made once
    // and the host becomes its delegate. A host that is no longer on the navigation's stack
    // (or inside a screen on it) changes nothing.
    static AudioDock *showInNavigationController(pt::NavigationController *navigation,
                                                 AudioDockDelegate *host);
    // The player screen's opposite: hides the toolbar and removes the dock.
    static void removeFromNavigationController(pt::NavigationController *navigation);
    static AudioDock *dockInNavigationController(pt::NavigationController *navigation);

    // Shows the current track and played time, then lets the host show or hide the toolbar.
    void updateView();
    // The pressed look, and back.
    void select();
    void deselect();
    // Tapped: back to the normal look, then the host opens the player screen.
    void openAudioPlayer();

    pt::Label *icon() const { return m_icon; }
    pt::Label *title() const { return m_title; }
    pt::Label *duration() const { return m_duration; }
    pt::Button *button() const { return m_button; }

protected:
    void layoutSubviews() override;

private:
    void style(const QString &iconClass, const QString &textClass);
    void assignConstraints();

    AudioDockDelegate *m_delegate = nullptr;
    // Set when the delegate is a QObject: tells whether it is still there.
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    pt::Label *m_icon = nullptr;
    pt::Label *m_title = nullptr;
    pt::Label *m_duration = nullptr;
    pt::Button *m_button = nullptr;
    bool m_constraintsDefined = false;
    pt::NotificationObserver m_amountObserver;
    pt::NotificationObserver m_stateObserver;
};
