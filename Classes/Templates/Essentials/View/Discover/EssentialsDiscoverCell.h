#pragma once

#include "Platform/UI/ListView.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverCellModel.h"

#include <optional>

namespace pt {
class ActivityIndicator;
class ImageView;
} // namespace pt

// A tile of the discover grid: the class's artwork filling the tile, faded in when it had to
// come from the network, dimmed while touched.
class EssentialsDiscoverCell : public pt::ListCell
{
    Q_OBJECT

public:
    static inline const QString cellIdentifier = QStringLiteral("EssentialsDiscoverCell");

    explicit EssentialsDiscoverCell(QWidget *parent = nullptr);

    pt::ImageView *artwork() const { return m_artwork; }
    pt::ActivityIndicator *progress() const { return m_progress; }
    const std::optional<EssentialsDiscoverCellModel> &model() const { return m_model; }

    void setModel(const EssentialsDiscoverCellModel &model);
    // What a screen reader calls the tile: its class's title.
    void setTitle(const QString &title);
    void applyPlaceholderArtwork();
    void setHighlighted(bool highlighted) override;
    // Before the tile shows another class: its artwork load dropped, the placeholder shown.
    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    pt::ImageView *m_artwork;
    pt::ActivityIndicator *m_progress;
    std::optional<EssentialsDiscoverCellModel> m_model;
};
