#pragma once

#include "Platform/UI/View.h"

#include <QObject>
#include <QString>

namespace pt {

class ActivityIndicator;
class Label;

// Pull to refresh: the list starts it when pulled down past its top (dragged or turned with
// the wheel); the screen ends it when its work is done.
class RefreshControl : public QObject
{
    Q_OBJECT

public:
    explicit RefreshControl(const QString &title = {}, QObject *parent = nullptr);

    QString title() const { return m_title; }
    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing();
    void endRefreshing();
    // What a pull does: starts refreshing and tells the screen, unless already refreshing.
    void pull();

Q_SIGNALS:
    // The member pulled: the screen starts its work.
    void valueChanged();
    void refreshingChanged(bool refreshing);

private:
    QString m_title;
    bool m_refreshing = false;
};

// What the list shows above its first row while pulled down or refreshing: the control's
// title, with a spinner above it while the refresh runs.
class RefreshControlView : public View
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 60;
    // How far a drag must pull the rows down before letting go starts a refresh.
    static constexpr qreal kTriggerDistance = kHeight;

    RefreshControlView(RefreshControl *control, QWidget *parent);

    Label *titleLabel() const { return m_title; }
    ActivityIndicator *spinner() const { return m_spinner; }
    // Follows the control's refreshing state.
    void showRefreshing(bool refreshing);

protected:
    void layoutSubviews() override;

private:
    Label *m_title;
    ActivityIndicator *m_spinner;
};

} // namespace pt
