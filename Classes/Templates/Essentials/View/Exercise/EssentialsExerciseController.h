#pragma once

#include "Platform/UI/BlurredImages.h"
#include "Platform/UI/PageViewController.h"
#include "Platform/UI/ViewController.h"
#include "Services/Playlist/Track.h"
#include "Templates/Essentials/Records/EssentialsRoutine.h"
#include "View/Audio/AudioDockDelegate.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUrl>

class EssentialsExerciseDetailController;

namespace pt {
class Button;
class ImageView;
class Label;
class NavigationController;
class View;
} // namespace pt

// The routine pager: one page per routine of a class, turned by a swipe or by the previous
// and next buttons in the navigation bar. Above the pages a header shows the routine's title
// and track with buttons to watch its video and to play the class's music from it; the
// class artwork, tinted and blurred, lies behind everything. Hosts the mini player.
//
// The presenter sets the class and the routine to show before the screen loads; the routine
// then follows the visible page, so coming back to the pager shows the page that was left.
class EssentialsExerciseController : public pt::ViewController,
                                     public pt::PageViewDataSource,
                                     public AudioDockDelegate
{
    Q_OBJECT

public:
    explicit EssentialsExerciseController(QObject *parent = nullptr);
    ~EssentialsExerciseController() override;

    QString classIdentifier() const { return m_classIdentifier; }
    void setClassIdentifier(const QString &identifier) { m_classIdentifier = identifier; }
    QString routineIdentifier() const { return m_routineIdentifier; }
    void setRoutineIdentifier(const QString &identifier) { m_routineIdentifier = identifier; }

    // The page of the routine at that position, made on first use and kept; nullptr past
    // the class's routines.
    EssentialsExerciseDetailController *controllerForIndex(quint64 index);
    EssentialsExerciseDetailController *visiblePage() const;

    void populateHeaderForRoutineTrack(const EssentialsRoutinePtr &routine, const TrackPtr &track);
    void setPageTitle(const EssentialsRoutinePtr &routine);
    void setPageTrack(const TrackPtr &track);
    static QList<QUrl> videosForRoutine(const EssentialsRoutinePtr &routine);

    void previousTapped();
    void nextTapped();
    void watchTapped();
    void playTapped();

    void showAudioDock();
    void openAudioPlayer() override;
    void playerStateChanged() override;

    pt::ImageView *artwork() const { return m_artwork; }
    pt::View *header() const { return m_header; }
    pt::Label *routineTitle() const { return m_routineTitle; }
    pt::Label *routineTrack() const { return m_routineTrack; }
    pt::Button *prev() const { return m_prev; }
    pt::Button *next() const { return m_next; }
    pt::Button *watch() const { return m_watch; }
    pt::Button *play() const { return m_play; }
    pt::PageViewController *pageController() const { return m_pageController; }

    // PageViewDataSource
    pt::ViewController *pageBefore(pt::PageViewController *pager,
                                   pt::ViewController *page) override;
    pt::ViewController *pageAfter(pt::PageViewController *pager, pt::ViewController *page) override;
    void didFinishTurning(pt::PageViewController *pager, bool finished,
                          pt::ViewController *previous, bool completed) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void buildViews();
    void populate();
    void showArtwork(const QImage &downloaded);
    // The header for the page now shown, read afresh.
    void populateHeaderForVisiblePage();
    void turnToIndex(quint64 index, pt::PageViewController::Direction direction);
    int routineCount() const;

    QString m_classIdentifier;
    QString m_routineIdentifier;
    QHash<QString, QPointer<EssentialsExerciseDetailController>> m_controllers;
    QPointer<pt::NavigationController> m_dockNavigation; // where this screen showed the dock

    pt::ImageView *m_artwork = nullptr;
    pt::View *m_header = nullptr;
    pt::Label *m_routineTitle = nullptr;
    pt::Label *m_routineTrack = nullptr;
    pt::Button *m_prev = nullptr;
    pt::Button *m_next = nullptr;
    pt::Button *m_watch = nullptr;
    pt::Button *m_play = nullptr;
    pt::PageViewController *m_pageController = nullptr;
    quint64 m_artworkLoad = 0;
    pt::BlurredBackground m_artworkBlur{this}; // the newest blur wins
};
