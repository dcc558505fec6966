#pragma once

#include "Platform/UI/AttributedText.h"
#include "Platform/UI/View.h"

#include <memory>

class QTextDocument;

namespace pt {

// A text view: plain text in one font and colour, attributed text, or a rich document
// (paragraph spacing, lists, pictures).
class Label : public View
{
    Q_OBJECT

public:
    explicit Label(const QString &text = {}, QWidget *parent = nullptr);
    ~Label() override;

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
    // How a text that does not fit its lines or its frame ends: with an ellipsis by default.
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    // A single line wider than the label is drawn in a smaller font, down to the factor of
    // the font's size, before it is cut.
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    qreal minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(qreal factor);
    // Set attributed text wins over text, font and colour until plain text is set again.
    AttributedText attributedText() const;
    void setAttributedText(const AttributedText &text);
    bool hasAttributedText() const { return m_hasAttributedText; }
    // A document is laid out and drawn as it stands, top-aligned, over as many lines as it
    // needs; setting text or attributed text replaces it. attributedText() then gives its
    // text and character formats.
    void setDocument(std::unique_ptr<QTextDocument> document);
    QTextDocument *document() const { return m_document.get(); }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    // The font a single line is drawn in at the label's width (adjustsFontSizeToFitWidth).
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AttributedText effectiveText() const;
    void paintDocument(QPainter &painter);

    QString m_text;
    QFont m_font;
    QColor m_textColor{Qt::black};
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_numberOfLines = 1;
    LineBreakMode m_lineBreakMode = LineBreakMode::TruncateTail;
    bool m_adjustsFontSizeToFitWidth = false;
    qreal m_minimumScaleFactor = 0.5;
    AttributedText m_attributed;
    bool m_hasAttributedText = false;
    std::unique_ptr<QTextDocument> m_document;
};

} // namespace pt
