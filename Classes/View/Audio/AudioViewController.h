#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/CircularSlider.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"
#include "View/Audio/AudioDockDelegate.h"
#include "View/Audio/PlayerArtwork.h"

#include <QPointer>
#include <vector>

class AudioService;

// The player screen, the initial scene of the "Audio" storyboard: the playlist's artwork
// blurred behind a ring that shows and sets the position in the track, the track's number and
// title, the played time, and previous, play-or-pause and next (held, they seek).
class AudioViewController : public pt::ViewController
{
    Q_OBJECT

public:
    // The stages of a long press on the previous or next button.
    enum class HoldPhase { Began, Changed, Ended, Cancelled };

    // How long a press on previous or next lasts before it seeks instead of skipping.
    static constexpr int kHoldMilliseconds = 1000;

    explicit AudioViewController(QObject *parent = nullptr);
    ~AudioViewController() override;

    AudioService *audioService() const { return m_audioService; }
    pt::ImageView *background() const { return m_background; }
    pt::Button *prev() const { return m_prev; }
    pt::Button *next() const { return m_next; }
    pt::Button *play() const { return m_play; }
    pt::Label *trackTitle() const { return m_trackTitle; }
    pt::Label *trackTime() const { return m_trackTime; }
    pt::Label *subtitle() const { return m_subtitle; }
    pt::CircularSlider *slider() const { return m_slider; }
    bool seeking() const { return m_seeking; }

    // The player never shows the mini player: the toolbar goes and the dock with it.
    void showAudioDock();

    void playTapped();
    void prevTapped();
    void nextTapped();
    void prevHeld(HoldPhase phase);
    void nextHeld(HoldPhase phase);
    void startSeeking();
    void finishSeeking();
    void seek();
    void updateView();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void styleControls();
    void loadArtwork();
    void observePlayer();

    AudioService *m_audioService = nullptr;
    QPointer<pt::ImageView> m_background;
    QPointer<pt::Button> m_prev;
    QPointer<pt::Button> m_next;
    QPointer<pt::Button> m_play;
    QPointer<pt::Label> m_trackTitle;
    QPointer<pt::Label> m_trackTime;
    QPointer<pt::Label> m_subtitle;
    QPointer<pt::CircularSlider> m_slider;
    bool m_seeking = false;
    // The skip button being held, so that leaving the screen mid-hold ends the seeking.
    enum class Held { None, Prev, Next } m_held = Held::None;
    PlayerArtwork::Loader m_artwork;
    std::vector<pt::NotificationObserver> m_observers;
    QMetaObject::Connection m_queueConnection;
};
