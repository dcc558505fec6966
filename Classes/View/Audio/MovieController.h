#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/ViewController.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace pt {
class MoviePlayback;
class MoviePlayer;
} // namespace pt

// The full-window video player: stops the music and plays its URLs one after another. The
// screens present it modally; Done or Escape leaves it.
class MovieController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit MovieController(const QList<QUrl> &movieURLs, QObject *parent = nullptr);
    ~MovieController() override;

    QList<QUrl> movieURLs() const { return m_movieURLs; }
    quint64 currentPlaybackIndex() const { return m_currentPlaybackIndex; }
    // The player; nullptr when its module could not be opened (nothing is shown then).
    pt::MoviePlayer *moviePlayer() const;

    // Orientation answers: shown in portrait or either landscape, presented in landscape.
    int supportedInterfaceOrientations() const override;
    int preferredInterfaceOrientationForPresentation() const { return 4; }
    bool prefersStatusBarHidden() const { return false; }
    bool shouldAutorotate() const { return true; }
    // The older question: yes for portrait and the two landscapes (the status bar follows).
    bool shouldAutorotateToInterfaceOrientation(int orientation);

    // One video ended (the player's finish notice): the next one plays after a normal end.
    void finished(const pt::Notification &notification);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void leave();

    QList<QUrl> m_movieURLs;
    quint64 m_currentPlaybackIndex = 0;
    std::unique_ptr<pt::MoviePlayback> m_player;
    pt::NotificationObserver m_finishObserver;
    bool m_started = false;
};
