#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/ListView.h"
#include "Platform/UI/RowDataModel.h"
#include "Platform/UI/ViewController.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverEmptyView.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverTiles.h"
#include "View/Audio/AudioDockDelegate.h"

#include <QPointer>

namespace pt {
class BarButtonItem;
class CollectionView;
class QuiltLayout;
class RefreshControl;
} // namespace pt

// The first screen of the Essentials template: every stored class summary as an artwork tile
// in a quilt (newest release first, the first tile twice as large), rebuilt on every change of
// the stored summaries. Shown, pulled or refreshed from its empty state, it starts a summary
// sync past the rate limit. A tapped tile opens the class detail screen; the bar offers
// sign-in or, for a signed-in member, the settings; the mini player sits in the toolbar.
class EssentialsDiscoverController : public pt::ViewController,
                                     public pt::ListViewDataSource,
                                     public EssentialsDiscoverEmptyViewDelegate,
                                     public AudioDockDelegate
{
    Q_OBJECT

public:
    static inline const QString sceneIdentifier = QStringLiteral("EssentialsDiscover");
    static inline const QString refreshTitle = QStringLiteral("Pull to Refresh");
    static constexpr double kEmptyViewFadeSeconds = 0.25;
    static constexpr qreal kTileInset = 3;
    static constexpr qreal kContentInset = 10;

    explicit EssentialsDiscoverController(QObject *parent = nullptr);
    ~EssentialsDiscoverController() override;

    pt::BarButtonItem *signIn() const { return m_signIn; }
    pt::BarButtonItem *signOut() const { return m_signOut; }
    pt::BarButtonItem *settings() const { return m_settings; }
    pt::RefreshControl *refreshControl() const { return m_refreshControl; }
    pt::CollectionView *collectionView() const { return m_collectionView; }
    EssentialsDiscoverEmptyView *emptyView() const { return m_emptyView; }
    const pt::RowDataModel &dataModel() const { return m_dataModel; }

    void refreshView();
    void sync();
    void emptyViewRefresh() override;
    void signInTapped();
    void settingsTapped();
    void signOutTapped();
    void viewDetailForClassIdentifier(const QString &identifier);
    void populateWithExistingSummaries();
    void updateLayoutForOrientation();
    void showAudioDock();

    // AudioDockDelegate
    void openAudioPlayer() override;
    void playerStateChanged() override;

    // Rotation
    void didRotateFromInterfaceOrientation(int fromOrientation) override;
    void viewWillTransitionToSize(const QSizeF &size) override;

    // pt::ListViewDataSource
    int numberOfSections(pt::ListView *view) override;
    int numberOfItems(pt::ListView *view, int section) override;
    pt::ListCell *cellForItem(pt::ListView *view, const pt::IndexPath &path) override;
    void didSelectItem(pt::ListView *view, const pt::IndexPath &path) override;
    void didHighlightItem(pt::ListView *view, const pt::IndexPath &path) override;
    void didUnhighlightItem(pt::ListView *view, const pt::IndexPath &path) override;
    QString accessibleNameForItem(pt::ListView *view, const pt::IndexPath &path) override;

Q_SIGNALS:
    // A rebuild of the tiles reached the grid.
    void tilesShown();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(const pt::StoryboardSegue &segue, const QVariant &sender) override;

private:
    std::unique_ptr<pt::QuiltLayout> createQuiltLayout();
    bool isDiscoverTile(const pt::IndexPath &path) const;
    void setTileHighlighted(pt::ListView *view, const pt::IndexPath &path, bool highlighted);
    void handleSummaryChange(const pt::Notification &notification);
    void showTiles(EssentialsDiscoverTiles::Rebuilt rebuilt);

    pt::BarButtonItem *m_signIn;
    pt::BarButtonItem *m_signOut;
    pt::BarButtonItem *m_settings;
    pt::RefreshControl *m_refreshControl = nullptr;
    pt::CollectionView *m_collectionView = nullptr;
    QPointer<EssentialsDiscoverEmptyView> m_emptyView; // held by the view tree
    pt::RowDataModel m_dataModel;                      // the tiles the grid shows
    bool m_rebuildRunning = false;
    bool m_rebuildAgain = false;
    bool m_reloadOnNextRebuild = false;
    pt::NotificationObserver m_summaryObserver;
};
