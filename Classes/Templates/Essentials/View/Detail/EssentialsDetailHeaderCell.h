#pragma once

#include "Templates/Essentials/View/Detail/EssentialsDetailCell.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCellModel.h"

#include <optional>

namespace pt {
class ActivityIndicator;
class Button;
class ImageView;
class Label;
class LoadingHighlightView;
class ProgressView;
} // namespace pt

class EssentialsClassDetailDelegate;
class EssentialsDetailHeaderButton;

// The first row of the class detail screen: the artwork at the left; title, duration and the
// header buttons (Share, Playlist or Play, Watch) at the right; across the bottom the Sync area
// with the big Sync or Play button and its progress bar, or a shimmering "Loading" box.
class EssentialsDetailHeaderCell : public EssentialsDetailCell
{
    Q_OBJECT

public:
    static inline const QString cellIdentifier = QStringLiteral("EssentialsDetailHeaderCell");
    static constexpr qreal kMargin = 10;
    static constexpr qreal kArtworkSpacing = 20;
    static constexpr qreal kSyncAreaHeight = 44;
    static constexpr qreal kHeaderButtonHeight = 40;

    explicit EssentialsDetailHeaderCell(QWidget *parent = nullptr);
    ~EssentialsDetailHeaderCell() override;

    EssentialsClassDetailDelegate *delegate() const { return m_delegate; }
    // Hands the cell to the delegate (headerCellReference) whenever one is set.
    void setDelegate(EssentialsClassDetailDelegate *delegate);

    const std::optional<EssentialsDetailHeaderCellModel> &model() const { return m_model; }
    void setModel(const EssentialsDetailHeaderCellModel &model);
    void setRowData(const QVariant &data) override;
    qreal fittingHeightForWidth(qreal width) const override;

    void updateProgress(float fraction);
    void updateSyncStatus(bool syncing);

    pt::ImageView *artwork() const { return m_artwork; }
    pt::LoadingHighlightView *loadingShimmer() const { return m_loadingShimmer; }
    pt::ActivityIndicator *loadingIndicator() const { return m_loadingIndicator; }
    pt::Label *loadingLabel() const { return m_loadingLabel; }
    pt::View *rightLayoutView() const { return m_rightLayoutView; }
    pt::Label *title() const { return m_title; }
    pt::Label *duration() const { return m_duration; }
    EssentialsDetailHeaderButton *share() const { return m_share; }
    EssentialsDetailHeaderButton *playlist() const { return m_playlist; }
    EssentialsDetailHeaderButton *watch() const { return m_watch; }
    pt::Button *sync() const { return m_sync; }
    pt::Button *play() const { return m_play; }
    pt::ProgressView *progress() const { return m_progress; }
    // The header buttons placed by the last layout, from the bottom of the column up.
    QList<EssentialsDetailHeaderButton *> placedHeaderButtons() const;

protected:
    void layoutContent() override;

private:
    struct Frames;
    Frames framesForWidth(qreal width) const;
    qreal screenWidth() const;
    void updateSyncButton();
    void shareTapped();
    void playTapped();
    void watchTapped();
    void syncTapped();

    // The screen showing the row; it owns the table, so it outlives the cell's touches.
    EssentialsClassDetailDelegate *m_delegate = nullptr;
    std::optional<EssentialsDetailHeaderCellModel> m_model;
    mutable std::optional<qreal> m_screenWidth; // W, fixed when the cell first lays out

    pt::ImageView *m_artwork;
    pt::LoadingHighlightView *m_loadingShimmer;
    pt::View *m_loadingContainer;
    pt::View *m_loadingAlignment;
    pt::ActivityIndicator *m_loadingIndicator;
    pt::Label *m_loadingLabel;
    pt::View *m_rightLayoutView;
    pt::Label *m_title;
    pt::Label *m_duration;
    EssentialsDetailHeaderButton *m_share;
    EssentialsDetailHeaderButton *m_playlist;
    EssentialsDetailHeaderButton *m_watch;
    pt::Button *m_sync;
    pt::Button *m_play;
    pt::ProgressView *m_progress;
};
