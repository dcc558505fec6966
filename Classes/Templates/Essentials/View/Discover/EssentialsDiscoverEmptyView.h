#pragma once

#include "Platform/UI/View.h"

namespace pt {
class ActivityIndicator;
class Button;
class Label;
} // namespace pt

class EssentialsDiscoverEmptyViewDelegate
{
public:
    virtual ~EssentialsDiscoverEmptyViewDelegate() = default;
    virtual void emptyViewRefresh() = 0;
};

// What the discover screen shows while no class is stored: a title and a refresh button that
// turns into a spinner while the refresh runs. Made from the interface "EssentialsDiscoverEmpty".
class EssentialsDiscoverEmptyView : public pt::View
{
    Q_OBJECT

public:
    static inline const QString interfaceName = QStringLiteral("EssentialsDiscoverEmpty");

    explicit EssentialsDiscoverEmptyView(QWidget *parent = nullptr);

    // Registers the interface file's factory with the storyboard registry.
    static void registerInterface();

    pt::Label *titleLabel() const { return m_titleLabel; }
    pt::Button *refreshButton() const { return m_refreshButton; }
    pt::ActivityIndicator *activityIndicator() const { return m_activityIndicator; }

    EssentialsDiscoverEmptyViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(EssentialsDiscoverEmptyViewDelegate *delegate) { m_delegate = delegate; }

    // Styles the button and the title once the view is built.
    void awakeFromNib();
    void refresh();
    void startRefresh();
    void stopRefresh();

protected:
    void layoutSubviews() override;

private:
    pt::Label *m_titleLabel;
    pt::Button *m_refreshButton;
    pt::ActivityIndicator *m_activityIndicator;
    EssentialsDiscoverEmptyViewDelegate *m_delegate = nullptr; // the screen; it owns this view
};
