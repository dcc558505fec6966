#include "Platform/UI/Label.h"
#include "Platform/UI/TextImport.h"
#include "UiTestSupport.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

using namespace pt;

namespace {

const QChar kEllipsis(0x2026);
const QString kLongTitle =
    QStringLiteral("12. Pulse Tone 12 (Sunrise Warm-up, Extended Mix for the Long Road Home)");

QFont pixelFont(int size)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    return font;
}

QImage render(Label &label, const QSizeF &size)
{
    label.setBackgroundColor(Qt::white);
    label.setFrame(QRectF(QPointF(0, 0), size));
    return label.grab().toImage();
}

// The label as it would look showing exactly `text` on one line (no wrapping, no cutting).
QImage renderAsShown(const QString &text, const QFont &font, const QSizeF &size,
                     int lines = 1)
{
    Label reference(text);
    reference.setFont(font);
    reference.setNumberOfLines(lines);
    reference.setLineBreakMode(LineBreakMode::Clip);
    return render(reference, size);
}

// As much of the text as fits before an ellipsis within the width, without the spaces
// before the cut.
QString shownWithEllipsis(const QString &text, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    const qreal room = width - metrics.horizontalAdvance(kEllipsis);
    qsizetype kept = text.size();
    while (kept > 0 && metrics.horizontalAdvance(text.left(kept)) > room)
        --kept;
    return text.left(kept).trimmed() + kEllipsis;
}

// The words of the text that a line of the width holds, and the rest.
std::pair<QString, QString> firstLine(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    layout.endLayout();
    const int end = line.textStart() + line.textLength();
    return {text.left(end).trimmed(), text.mid(end)};
}

int rightmostInk(const QImage &image)
{
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 160)
                return x;
        }
    }
    return -1;
}

} // namespace

class TestLabelText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { pt::test::resetUi(); }

    // A title too long for its label ends with an ellipsis on the last line the label shows,
    // whether the line limit or the frame's height ends it; clipped labels are only cut.
    void textThatDoesNotFitEndsWithAnEllipsis_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<qreal>("height"); // in lines of the font
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("linesShown");
        QTest::addColumn<bool>("ellipsis");
        const int tail = int(LineBreakMode::TruncateTail);
        QTest::newRow("one line") << 1 << 1.0 << tail << 1 << true;
        QTest::newRow("three lines at most") << 2 << 3.0 << tail << 2 << true;
        QTest::newRow("as many lines as the frame holds") << 0 << 2.5 << tail << 2 << true;
        QTest::newRow("clipped line") << 1 << 1.0 << int(LineBreakMode::Clip) << 1 << false;
    }
    void textThatDoesNotFitEndsWithAnEllipsis()
    {
        QFETCH(int, lines);
        QFETCH(qreal, height);
        QFETCH(int, mode);
        QFETCH(int, linesShown);
        QFETCH(bool, ellipsis);
        const QFont font = pixelFont(17);
        const qreal lineHeight = std::ceil(QFontMetricsF(font).height());
        const QSizeF size(180, std::ceil(height * lineHeight));

        Label label(kLongTitle);
        label.setFont(font);
        label.setNumberOfLines(lines);
        label.setLineBreakMode(LineBreakMode(mode));
        const QImage shown = render(label, size);
        QVERIFY(rightmostInk(shown) > size.width() / 2);

        QString expected;
        if (!ellipsis) {
            // The line runs on to the edge, where it is cut: what a wider label shows, cut.
            expected = kLongTitle;
            QCOMPARE(shown,
                     renderAsShown(expected, font, QSizeF(size.width() * 3, size.height()))
                         .copy(0, 0, int(size.width()), int(size.height())));
            return;
        }
        QString rest = kLongTitle;
        QStringList shownLines;
        for (int i = 1; i < linesShown; ++i) {
            const auto [words, remaining] = firstLine(rest, font, size.width());
            shownLines << words;
            rest = remaining;
        }
        shownLines << shownWithEllipsis(rest.trimmed(), font, size.width());
        expected = shownLines.join(QLatin1Char('\n'));
        QCOMPARE(shown, renderAsShown(expected, font, size, linesShown));
    }

    // A text that fits is drawn as it is, in every mode.
    void textThatFitsIsLeftAlone()
    {
        const QFont font = pixelFont(17);
        const QSizeF size(300, 30);
        for (const LineBreakMode mode :
             {LineBreakMode::TruncateTail, LineBreakMode::WordWrap, LineBreakMode::Clip}) {
            Label label(QStringLiteral("1. Warm up"));
            label.setFont(font);
            label.setLineBreakMode(mode);
            QCOMPARE(render(label, size), renderAsShown(QStringLiteral("1. Warm up"), font, size));
        }
    }

    // A playlist position of two digits keeps its period in the 30-point column: drawn
    // smaller, not cut; one digit keeps the full size.
    void positionShrinksToFitItsColumn()
    {
        const QFont font = pixelFont(21);
        const QSizeF column(30, 44);
        auto position = [&](const QString &text, bool adjusts) {
            Label label(text);
            label.setFont(font);
            label.setLineBreakMode(LineBreakMode::Clip);
            label.setAdjustsFontSizeToFitWidth(adjusts);
            label.setMinimumScaleFactor(0.5);
            return render(label, column);
        };
        // The fixture shows the fault: at full size the period runs past the column's edge.
        QVERIFY(QFontMetricsF(font).horizontalAdvance(QStringLiteral("12.")) > column.width());
        QCOMPARE(rightmostInk(position(QStringLiteral("12."), false)), int(column.width()) - 1);

        const QImage fitted = position(QStringLiteral("12."), true);
        const int inkEnd = rightmostInk(fitted);
        QVERIFY2(inkEnd < column.width() - 1, "the period is drawn whole");
        QVERIFY(inkEnd > column.width() * 0.6); // smaller, not tiny

        QCOMPARE(position(QStringLiteral("9."), true), position(QStringLiteral("9."), false));
    }

    // A document keeps what attributed text flattens: paragraph spacing, list bullets and
    // pictures; the label is as high as the document at its width.
    void documentShowsParagraphsListsAndPictures()
    {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(QColor(200, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(picture.save(&buffer, "PNG"));
        const QString html =
            QStringLiteral("<p>One</p><ul><li>two</li><li>three</li></ul>"
                           "<p><img src=\"data:image/png;base64,%1\"></p><p>Four</p>")
                .arg(QString::fromLatin1(bytes.toBase64()));

        Label flat;
        flat.setNumberOfLines(0);
        flat.setAttributedText(HtmlImport::attributedText(html, pixelFont(15)));
        Label rich;
        rich.setNumberOfLines(0);
        rich.setDocument(HtmlImport::document(html, pixelFont(15)));

        const qreal flatHeight = flat.sizeThatFits(QSizeF(200, 0)).height();
        const qreal richHeight = rich.sizeThatFits(QSizeF(200, 0)).height();
        QVERIFY2(richHeight >= flatHeight + picture.height(),
                 qPrintable(QStringLiteral("%1 vs %2").arg(richHeight).arg(flatHeight)));
        QCOMPARE(rich.text().simplified(), QStringLiteral("One two three Four"));
        QCOMPARE(rich.attributedText().text().simplified(), QStringLiteral("One two three Four"));

        const QImage shown = render(rich, QSizeF(200, richHeight));
        int red = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                red += pixel.red() > 150 && pixel.green() < 60 ? 1 : 0;
            }
        }
        QCOMPARE(red, picture.width() * picture.height());

        rich.setText(QStringLiteral("plain")); // plain text replaces the document
        QVERIFY(!rich.document());
        QCOMPARE(rich.text(), QStringLiteral("plain"));
    }
};

QTEST_MAIN(TestLabelText)
#include "tst_labeltext.moc"
