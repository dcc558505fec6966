#pragma once

#include "Platform/UI/AttributedText.h"
#include "Platform/UI/View.h"

namespace pt {

// A text view: plain text in one font and colour, or attributed text.
class Label : public View
{
    Q_OBJECT

public:
    explicit Label(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);
    // 0: as many lines as the text needs; 1 by default.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    // Set attributed text wins over text, font and colour until plain text is set again.
    AttributedText attributedText() const;
    void setAttributedText(const AttributedText &text);
    bool hasAttributedText() const { return m_hasAttributedText; }

    QSizeF sizeThatFits(const QSizeF &size) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AttributedText effectiveText() const;

    QString m_text;
    QFont m_font;
    QColor m_textColor{Qt::black};
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_numberOfLines = 1;
    AttributedText m_attributed;
    bool m_hasAttributedText = false;
};

} // namespace pt
