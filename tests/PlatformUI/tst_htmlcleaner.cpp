/*
 * Checks HtmlCleaner::clean and the HTML import built on it. cleanedMarkup feeds markup through
 * clean and looks, in lower case, for what must survive and what must be gone.
 * tablesWithinTheBounds checks both the left-out counts clean reports and the tables Qt's importer
 * finally builds, measured by walking the document's frames with measureTables. The picture test
 * checks that data URLs past the length or pixel limits are not decoded and their img tags are
 * dropped. The last test checks that the imported document keeps lists, bullets and paragraph
 * spacing.
 */
#include "Platform/UI/DataImageHandler.h"
#include "Platform/UI/HtmlCleaner.h"
#include "Platform/UI/TextImport.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <algorithm>

using namespace pt;

namespace {

// Encodes a single-colour PNG as a base64 data URL. A single colour compresses well, so even a
// large size gives a short URL whose header still states the full size.
QString pngDataUrl(const QColor &color, QSize size = QSize(12, 6))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    picture.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// A data URL past the length limit that is still a valid picture: a PNG whose bytes do not
// compress (noise) and so outgrow the limit.
QString oversizedDataUrl()
{
    // 1024 by 512 pixels, enough that the encoded noise runs past the length limit.
    QImage noise(1024, 512, QImage::Format_RGB32);
    // A fixed seed makes the picture, and so the URL's length, the same on every run.
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            // Each step scrambles the seed so neighbouring pixels differ and PNG cannot compress
            // them.
            seed = seed * 1664525u + 1013904223u;
            // Setting the top byte keeps every pixel opaque, as Format_RGB32 expects.
            noise.setPixel(x, y, seed | 0xff000000u);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    noise.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Every block of the document in order, from begin until the first invalid block.
QList<QTextBlock> blocks(const QTextDocument &document)
{
    QList<QTextBlock> all;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        all.append(block);
    return all;
}

// The tables Qt made of a document, as it lays them out: every table a grid of rows by columns.
struct TableFigures
{
    // For example two tables of 2 by 3 and 1 by 1 give "2x3" and "1x1".
    QStringList shapes; // "<rows>x<columns>" in document order
    // The sum of rows times columns over all tables, kept in 64 bits so huge grids cannot
    // overflow.
    qint64 gridCells = 0;
    int deepest = 0;    // tables inside tables
    int widestSpan = 0; // of any cell, rows or columns
};

// Walks the frame tree depth first. Only a table adds a level; other frames pass their depth on,
// so a table directly inside another counts depth 2. Every grid position is read, so a spanning
// cell is seen more than once, which does not change a maximum.
void measureTables(QTextFrame *frame, int depth, TableFigures &figures)
{
    const QList<QTextFrame *> children = frame->childFrames();
    for (QTextFrame *child : children) {
        int childDepth = depth;
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            childDepth = depth + 1;
            figures.shapes << QStringLiteral("%1x%2").arg(table->rows()).arg(table->columns());
            figures.gridCells += qint64(table->rows()) * table->columns();
            figures.deepest = std::max(figures.deepest, childDepth);
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    figures.widestSpan =
                        std::max({figures.widestSpan, cell.rowSpan(), cell.columnSpan()});
                }
            }
        }
        measureTables(child, childDepth, figures);
    }
}

// Starts at the root frame with depth 0, so a top-level table has depth 1.
TableFigures tableFigures(QTextDocument &document)
{
    TableFigures figures;
    measureTables(document.rootFrame(), 0, figures);
    return figures;
}

// The part joined times times; zero or fewer times gives an empty string.
QString repeated(const QString &part, int times)
{
    QString all;
    for (int i = 0; i < times; ++i)
        all += part;
    return all;
}

// table(2, 3) gives two rows of three "c" cells.
QString table(int rows, int columns)
{
    return QStringLiteral("<table>") +
           repeated(QStringLiteral("<tr>") + repeated(QStringLiteral("<td>c</td>"), columns) +
                        QStringLiteral("</tr>"),
                    rows) +
           QStringLiteral("</table>");
}

// Builds from the inside out, so level 1 is outermost: nestedTables(2) is a table holding "1 " and
// a table holding "2 deepest".
QString nestedTables(int depth)
{
    QString html = QStringLiteral("deepest");
    for (int level = depth; level >= 1; --level)
        html = QStringLiteral("<table><tr><td>%1 %2</td></tr></table>").arg(level).arg(html);
    return html;
}

} // namespace

class TestHtmlCleaner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the cleaned markup holds and what it no longer holds (compared in lower case).
    void cleanedMarkup_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("gone");
        // An unclosed link must not swallow the paragraphs after it.
        QTest::newRow("unclosed links")
            << "<link rel=\"stylesheet\" href=\"s.css\"><p>Before</p>"
               "<link rel=\"stylesheet\" href=\"t.css\"><p>After it</p>"
            << QStringList{"<p>before</p><p>after it</p>"}
            << QStringList{"<link", "s.css", "t.css"};
        QTest::newRow("script and style")
            << "<p>a</p><script>alert(1)</script><style>p { color: red }</style><p>b</p>"
            << QStringList{"<p>a</p><p>b</p>"} << QStringList{"<script", "alert", "<style", "red"};
        QTest::newRow("meta, iframe, object, embed")
            << "<meta http-equiv=\"refresh\" content=\"0;url=http://x.test/\">"
               "<iframe src=\"http://x.test/\">framed</iframe><object data=\"x.swf\">fallback"
               "</object><embed src=\"y.swf\"><p>text</p>"
            << QStringList{"<p>text</p>"}
            << QStringList{"<meta", "<iframe", "framed", "<object", "fallback", "<embed", "swf",
                           "x.test"};
        QTest::newRow("head, title and base")
            << "<html><head><title>Title</title><base href=\"http://x.test/\"></head>"
               "<body bgcolor=\"red\" background=\"file:///x.png\"><p>b</p></body></html>"
            << QStringList{"<html><body><p>b</p></body></html>"}
            << QStringList{"title", "<base", "x.test", "red", "x.png"};
        QTest::newRow("event handlers") << "<p onclick=\"steal()\" align=\"center\">hi</p>"
                                        << QStringList{"<p align=\"center\">hi</p>"}
                                        << QStringList{"onclick", "steal"};
        // Script schemes are caught whatever their case or leading spaces, and local file links go
        // too; the link text stays.
        QTest::newRow("script links")
            << "<a href=\"javascript:alert(1)\">x</a><a href=\" JaVaScRiPt:alert(2)\">y</a>"
               "<a href=\"vbscript:z\">z</a><a href=\"file:///etc/passwd\">f</a>"
            << QStringList{">x</a>", ">y</a>", ">z</a>", ">f</a>"}
            << QStringList{"href", "script", "passwd"};
        // Written as checked: without the no-break space in front of the checked scheme.
        QTest::newRow("link after a no-break space")
            << "<a href=\"&#160;http://e.com/\">n</a><a href=\"&#160;javascript:x()\">j</a>"
            << QStringList{"<a href=\"http://e.com/\">n</a>", "<a>j</a>"}
            << QStringList{"\u00a0", "javascript"};
        QTest::newRow("web, mail and page links")
            << "<a href=\"https://pulsetide.test/a?b=1&amp;c=2\">w</a>"
               "<a href=\"mailto:help@pulsetide.test\">m</a><a href=\"#top\">t</a>"
            << QStringList{"href=\"https://pulsetide.test/a?b=1&amp;c=2\"",
                           "href=\"mailto:help@pulsetide.test\"", "href=\"#top\""}
            << QStringList{};
        // Only pictures carried in the text are kept, so remote, local, relative, SVG and
        // source-less images all go.
        QTest::newRow("pictures from elsewhere")
            << "<p>a<img src=\"http://127.0.0.1:9/x.png\"><img src=\"file:///etc/x.png\">"
               "<img src=\"x.png\"><img src=\"data:image/svg+xml;base64,PHN2Zz4=\">"
               "<img>b</p>"
            << QStringList{"<p>ab</p>"} << QStringList{"<img"};
        QTest::newRow("void elements self-closed") << "<p>a<br>b</p><hr>"
                                                   << QStringList{"<br />", "<hr />"}
                                                   << QStringList{"</br>", "</hr>"};
        QTest::newRow("inline styles")
            << "<span style=\"color: #c00; background-image: url(file:///x.png); "
               "font-weight: bold; behavior: expression(x)\">r</span>"
            << QStringList{"color: #c00", "font-weight: bold"}
            << QStringList{"url", "background-image", "expression", "behavior"};
        QTest::newRow("table backgrounds")
            << "<table background=\"file:///x.png\" border=\"1\"><tr><td background=\"y.png\" "
               "colspan=\"2\">c</td></tr><tr><td>d</td><td>e</td></tr></table>"
            << QStringList{"<table border=\"1\">", "<td colspan=\"2\">c</td>"}
            << QStringList{"background", "png"};
        QTest::newRow("text stays text")
            << "<p>5 &lt; 6 &amp; 7 &gt; 2 \"q\" <b>bold</b></p>"
            << QStringList{"5 &lt; 6 &amp; 7 &gt; 2 \"q\" <b>bold</b>"} << QStringList{};
        QTest::newRow("svg") << "<svg><image href=\"file:///x.png\"/></svg><p>t</p>"
                             << QStringList{"<p>t</p>"} << QStringList{"<svg", "<image", "x.png"};
        // Unknown block elements become div and ins and del become underline and strike-through,
        // so their text survives.
        QTest::newRow("blocks Qt does not know")
            << "<section>one</section><article>two</article><ins>new</ins><del>old</del>"
            << QStringList{"<div>one</div><div>two</div><u>new</u><s>old</s>"} << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{"<html><body></body></html>"}
                               << QStringList{};
    }
    void cleanedMarkup()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, gone);
        // Comparing in lower case lets the expected parts be written in one case.
        const QString cleaned = HtmlCleaner::clean(html).html.toLower();
        for (const QString &part : kept)
            QVERIFY2(cleaned.contains(part), qPrintable(cleaned));
        for (const QString &part : gone)
            QVERIFY2(!cleaned.contains(part), qPrintable(cleaned));
    }

    // Tables reach Qt's importer within the bounds, whatever their spans, size or nesting say;
    // what passes a bound is left out, and the log names the page it was left out of.
    void tablesWithinTheBounds_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("firstShapes");
        QTest::addColumn<int>("tables");
        QTest::addColumn<int>("widestSpan");
        QTest::addColumn<QList<int>>("leftOut"); // rows, cells, tables

        // Spans far beyond the one-cell table must be clipped to it, so each of the 20 tables
        // stays 1 by 1 with nothing left out.
        const QString hostile =
            QStringLiteral("<table><tr><td colspan=\"999999\" rowspan=\"999999\">x</td></tr>"
                           "</table>");
        QTest::newRow("one-cell tables with huge spans")
            << repeated(hostile, 20) << QStringList{"1x1", "1x1"} << 20 << 1
            << QList<int>{0, 0, 0};
        QTest::newRow("a heading over its columns")
            << "<table><tr><th colspan=\"3\">H</th></tr><tr><td>a</td><td>b</td><td>c</td></tr>"
               "</table>"
            << QStringList{"2x3"} << 1 << 3 << QList<int>{0, 0, 0};
        // A row span past the last row is clipped to the two rows, giving a widest span of 2.
        QTest::newRow("a row span past the table")
            << "<table><tr><td rowspan=\"999999\">a</td><td>b</td></tr><tr><td>c</td></tr>"
               "</table>"
            << QStringList{"2x2"} << 1 << 2 << QList<int>{0, 0, 0};
        // A column span of 999 in a 100-column table is held to kMaxSpan.
        QTest::newRow("a span past the bound")
            << "<table><tr>" + repeated("<td>c</td>", 100) +
                   "</tr><tr><td colspan=\"999\">wide</td></tr></table>"
            << QStringList{"2x100"} << 1 << HtmlCleaner::kMaxSpan << QList<int>{0, 0, 0};
        // 68 rows of 30 cells fit the cell bound; the 32 rows after them are left out.
        QTest::newRow("rows past the cell bound")
            << table(100, 30) << QStringList{"68x30"} << 1 << 1 << QList<int>{32, 0, 0};
        // 2000 one-cell rows fit, so the final row of 64 cells keeps only its first cell and 63
        // are left out, leaving 2001 by 1.
        QTest::newRow("a wide row after narrow ones")
            << "<table>" + repeated("<tr><td>n</td></tr>", 2000) + "<tr>" +
                   repeated("<td>w</td>", 64) + "</tr></table>"
            << QStringList{"2001x1"} << 1 << 1 << QList<int>{0, 63, 0};
        // Of five nested levels the data expect three tables kept and one counted as left out.
        QTest::newRow("tables nested past the bound")
            << nestedTables(5) << QStringList{"1x1", "1x1", "1x1"} << 3 << 1
            << QList<int>{0, 0, 1};
    }
    void tablesWithinTheBounds()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, firstShapes);
        QFETCH(int, tables);
        QFETCH(int, widestSpan);
        QFETCH(QList<int>, leftOut);

        const HtmlCleaner::Cleaned cleaned = HtmlCleaner::clean(html);
        // The counts clean reports are checked first, before the import runs.
        QCOMPARE((QList<int>{cleaned.leftOut.rows, cleaned.leftOut.cells,
                             cleaned.leftOut.tables}),
                 leftOut);
        // When anything was left out, the import must log one warning naming the page; it is
        // expected here so it does not count against the test.
        if (cleaned.leftOut.any()) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Page \"guide 7\": .* were left out"));
        }
        // Any other warning about something left out, or one when nothing was, fails the test.
        QTest::failOnWarning(QRegularExpression("left out"));
        const auto document =
            HtmlImport::document(HtmlImport::Page{html, QFont(), QString(), "guide 7"});
        const TableFigures figures = tableFigures(*document);
        QCOMPARE(figures.shapes.mid(0, firstShapes.size()), firstShapes);
        QCOMPARE(figures.shapes.size(), tables);
        QCOMPARE(figures.widestSpan, widestSpan);
        // Whatever the markup asked for, the built tables stay within the cell and nesting bounds.
        QVERIFY(figures.gridCells <= HtmlCleaner::kMaxTableCells);
        QVERIFY(figures.deepest <= HtmlCleaner::kMaxTableNesting);
    }

    // A picture carried in the text is kept within the size limit, with its given size.
    void dataPicturesWithinTheLimit()
    {
        const QString small = pngDataUrl(Qt::red);
        // The height "x" is not a number and is dropped, as is the event handler; the valid width
        // stays and the tag is self-closed.
        const QString cleaned =
            HtmlCleaner::clean(QStringLiteral("<img src=\"%1\" width=\"24\" height=\"x\" "
                                              "onload=\"f()\">")
                                   .arg(small))
                .html;
        QVERIFY2(cleaned.contains(QStringLiteral("<img src=\"%1\" width=\"24\" />").arg(small)),
                 qPrintable(cleaned));

        const QString big = oversizedDataUrl();
        QVERIFY(big.size() > kMaxDataImageUrlLength);
        // Too long to decode directly, and clean drops the tag altogether.
        QVERIFY(!imageFromDataUrl(QUrl(big)));
        QVERIFY(!HtmlCleaner::clean(QStringLiteral("<img src=\"%1\">").arg(big))
                     .html.contains(QLatin1String("<img")));
        // A picture whose header claims more pixels than the limit is not decoded either.
        QVERIFY(!imageFromDataUrl(QUrl(pngDataUrl(Qt::red, QSize(4096, 1025)))));
    }

    // Qt's importer nests the cleaned text as a browser would: nothing after an unclosed
    // <link> is lost, lists keep their bullets and paragraphs their spacing.
    void importKeepsTheBodysShape()
    {
        // Starts with an unclosed stylesheet link, as in the cleaned-markup case.
        const QString html = QStringLiteral(
            "<link rel=\"stylesheet\" href=\"unlock.css\"><p>First</p>"
            "<ul><li>one</li><li>two</li><li>three</li></ul><p>Last<br>line</p>");
        const auto document = HtmlImport::document(html);
        const QString text = document->toPlainText();
        QVERIFY2(text.contains(QLatin1String("First")) && text.contains(QLatin1String("Last")),
                 qPrintable(text));

        QList<QTextList *> lists;
        int paragraphsWithSpace = 0;
        // Collects each distinct list once and counts blocks with any top or bottom margin.
        for (const QTextBlock &block : blocks(*document)) {
            if (block.textList() && !lists.contains(block.textList()))
                lists.append(block.textList());
            if (block.blockFormat().topMargin() > 0 || block.blockFormat().bottomMargin() > 0)
                ++paragraphsWithSpace;
        }
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first()->count(), 3);
        QCOMPARE(lists.first()->format().style(), QTextListFormat::ListDisc);
        // At least the two paragraphs must keep spacing.
        QVERIFY(paragraphsWithSpace >= 2);
    }
};

QTEST_MAIN(TestHtmlCleaner)
#include "tst_htmlcleaner.moc"
