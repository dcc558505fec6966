#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/BlurredImages.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ListView.h"
#include "Platform/UI/RowDataModel.h"
#include "Platform/UI/ViewController.h"
#include "Services/Playlist/DownloadBridge.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailDelegate.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCell.h"
#include "View/Audio/AudioDockDelegate.h"

#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// One class: the header row (artwork, title, duration, Share, Playlist or Play, Watch, and Sync
// or Play), a row per routine and the guide row. It shows what is stored at once, loads the
// stored class off the main thread, fetches the class detail when it is missing, incomplete for
// a member or out of date, follows record changes, polls the playlist's download progress every
// second while shown, and hosts the mini player. A member without a valid membership is sent to
// the program's unlock screen instead of playing, syncing or opening a routine.
class EssentialsClassDetailController : public pt::ViewController,
                                        public pt::ListViewDataSource,
                                        public EssentialsClassDetailDelegate,
                                        public AudioDockDelegate
{
    Q_OBJECT

public:
    static constexpr qreal kMinimumRowHeight = 44;
    static constexpr int kLastRowBackdropTag = 314;
    static constexpr std::chrono::milliseconds kProgressInterval{1000};
    static constexpr std::chrono::milliseconds kNewClassDelay{5000};

    explicit EssentialsClassDetailController(QObject *parent = nullptr);
    ~EssentialsClassDetailController() override;

    QString classIdentifier() const { return m_classIdentifier; }
    void setClassIdentifier(const QString &identifier) { m_classIdentifier = identifier; }

    pt::ImageView *background() const { return m_background; }
    pt::TableView *tableView() const { return m_tableView; }
    const pt::RowDataModel &dataModel() const { return m_dataModel; }
    pt::MemoryCache<quint64, qreal> &heightCache() { return m_heightCache; }
    EssentialsDetailHeaderCell *currentHeaderCell() const { return m_currentHeaderCell; }
    bool isLoading() const { return m_load->loading; }
    bool hasRequestedDetail() const { return m_load->hasRequestedDetail; }
    bool detailLoaded() const { return m_detailLoaded; }
    bool deleteTriggered() const { return m_deleteTriggered; }
    QTimer *syncTimer() const { return m_syncTimer.get(); }

    void populate();
    void populateForClass(const EssentialsClassPtr &detail);
    void populateForSummary(const EssentialsClassSummaryPtr &summary);
    void handleDownloadProgressUpdate();
    void updateSyncStatus();
    // Tells the member, once, that the Sync ended without every track: the disk is full, or
    // the downloads failed; either way Sync can be pressed again.
    static void announceSyncFailures(const DownloadFailures &failures);
    bool checkAndShowUnlock();
    void showUnlock();
    void showAudioDock();

    // EssentialsClassDetailDelegate
    void share() override;
    void play() override;
    void watch() override;
    void sync() override;
    void headerCellReference(EssentialsDetailHeaderCell *cell) override;

    // AudioDockDelegate
    void openAudioPlayer() override;
    void playerStateChanged() override;

    // pt::ListViewDataSource
    int numberOfItems(pt::ListView *view, int section) override;
    pt::ListCell *cellForItem(pt::ListView *view, const pt::IndexPath &path) override;
    qreal heightForItem(pt::ListView *view, const pt::IndexPath &path) override;
    bool shouldHighlightItem(pt::ListView *view, const pt::IndexPath &path) override;
    void didSelectItem(pt::ListView *view, const pt::IndexPath &path) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(const pt::StoryboardSegue &segue, const QVariant &sender) override;

private:
    // Read and written by the load block on the global queue and on the main thread; shared so
    // that a block still running after the screen is gone writes into live memory.
    struct LoadState
    {
        std::atomic_bool loading{false};
        std::atomic_bool hasRequestedDetail{false};
    };

    // Reads the stored class on the global queue, decides whether its detail must be fetched
    // and hands the rebuild to the main thread (queued: the worker never waits for it).
    void loadInBackground(const EssentialsClassSummaryPtr &summary);
    static void
    rebuildOnMainThread(const QPointer<EssentialsClassDetailController> &self,
                        const std::function<void(EssentialsClassDetailController &)> &rebuild);
    // Starts the detail sync (from the load's thread); its outcome rebuilds on the main thread.
    static void requestDetail(const QPointer<EssentialsClassDetailController> &self,
                              const std::shared_ptr<LoadState> &load, const QString &identifier,
                              const EssentialsClassSummaryPtr &summary, bool classStored);
    void applyRows(const QList<pt::RowItem> &rows, bool onlyWhenChanged);
    void showBackgroundForSummary(const EssentialsClassSummaryPtr &summary);
    void observeRecords();
    void handleSummaryChange(const pt::Notification &notification);
    void handleClassChange(const pt::Notification &notification);
    void handleDelete(const pt::Notification &notification);
    bool noticeNamesThisClass(const pt::Notification &notification) const;
    void layOutLastRowBackdrop();
    void pushOnRootNavigation(std::unique_ptr<pt::ViewController> screen);

    QString m_classIdentifier;
    QPointer<pt::ImageView> m_background;
    pt::BlurredBackground m_backgroundBlur{this}; // the newest blur wins
    QPointer<pt::TableView> m_tableView;
    QPointer<pt::View> m_lastRowBackdrop; // white below the last row, over the background
    pt::RowDataModel m_dataModel;
    pt::MemoryCache<quint64, qreal> m_heightCache{{.limits = {}, .clearOnMemoryWarning = true}};
    std::shared_ptr<LoadState> m_load = std::make_shared<LoadState>();
    bool m_detailLoaded = false;
    bool m_deleteTriggered = false;
    QPointer<EssentialsDetailHeaderCell> m_currentHeaderCell;
    std::unique_ptr<QTimer> m_syncTimer;
    std::vector<pt::NotificationObserver> m_recordObservers;
};
