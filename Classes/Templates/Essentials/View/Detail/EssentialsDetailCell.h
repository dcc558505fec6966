#pragma once

#include "Platform/UI/ListView.h"

#include <QVariant>

// The base of the class detail rows: a content view beside the accessory, and the fitting
// height the screen measures (and caches) for a row model.
class EssentialsDetailCell : public pt::ListCell
{
    Q_OBJECT

public:
    // The width the disclosure indicator takes from the content view.
    static constexpr qreal kAccessoryWidth = 33;

    explicit EssentialsDetailCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    pt::View *contentView() const { return m_contentView; }

    // Shows a row's data (the cell's own model type; anything else is ignored).
    virtual void setRowData(const QVariant &data) = 0;
    // The height the content needs at the cell width, before the screen's own rounding.
    virtual qreal fittingHeightForWidth(qreal width) const = 0;

    QSizeF sizeThatFits(const QSizeF &size) const override
    {
        return {size.width(), fittingHeightForWidth(size.width())};
    }

protected:
    qreal contentWidthForWidth(qreal width) const;
    void layoutSubviews() override;
    // Places the content view's children for the content view's current size.
    virtual void layoutContent() = 0;

private:
    pt::View *m_contentView;
};
