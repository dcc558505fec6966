#pragma once

#include "Platform/UI/AttributedText.h"
#include "Platform/UI/View.h"

#include <functional>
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
    // A document made and laid out off the main thread, for text whose layout may take longer
    // than the main thread's budget per event (server HTML): `build` runs on the global queue,
    // touching only what it holds, and the label takes its document once it is laid out there
    // at the label's width. A new width asks for a new one, and the newest asked for wins; until
    // it comes the label keeps the one it has (none at first), and sizeThatFits answers for it.
    using DocumentBuild = std::function<std::unique_ptr<QTextDocument>()>;
    void setDocumentBuild(DocumentBuild build);

    QSizeF sizeThatFits(const QSizeF &size) const override;
    // The font a single line is drawn in at the label's width (adjustsFontSizeToFitWidth).
    QFont fittedFont() const;

Q_SIGNALS:
    // A document made off the main thread is in place: the label may want another size.
    void documentArrived();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AttributedText effectiveText() const;
    void paintDocument(QPainter &painter, const QRect &exposed);
    // A document at `width` from the build, unless it is the one in hand or the one asked for.
    void requestDocument(qreal width) const;
    void takeBuiltDocument(std::unique_ptr<QTextDocument> document, quint64 generation);
    void dropDocumentBuild();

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
    std::shared_ptr<const DocumentBuild> m_documentBuild; // shared with the builds under way
    // The width of the newest build asked for, and its number: an older build's document is
    // dropped when it arrives. Main thread only, like the rest.
    mutable qreal m_requestedWidth = -1;
    mutable quint64 m_buildGeneration = 0;
};

} // namespace pt
