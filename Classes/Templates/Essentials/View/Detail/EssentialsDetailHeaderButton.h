#pragma once

#include "Platform/UI/Button.h"

// A header button of the class detail screen: an icon glyph in a square at the left, the
// caption beside it and a thin line along the bottom; both texts dim while pressed.
class EssentialsDetailHeaderButton : public pt::Button
{
    Q_OBJECT

public:
    explicit EssentialsDetailHeaderButton(QWidget *parent = nullptr);
    EssentialsDetailHeaderButton(const QString &caption, const QString &icon,
                                 QWidget *parent = nullptr);

    pt::Label *iconLabel() const { return m_iconLabel; }
    pt::Label *textLabel() const { return m_textLabel; }
    pt::View *line() const { return m_line; }

    static constexpr qreal kTextTrailingInset = 10;

protected:
    void layoutSubviews() override;

private:
    void build();
    void buildViews();
    void buildViewHierarchy();
    void applyTheme();
    void applyHighlight(bool highlighted);

    pt::Label *m_iconLabel = nullptr;
    pt::Label *m_textLabel = nullptr;
    pt::View *m_line = nullptr;
};
