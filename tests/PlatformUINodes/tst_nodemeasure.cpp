/*
 * Checks node sizing and painting outside a table. A RecordingCell measured and laid out on
 * another thread must give exactly the frames it gives on the main thread. A TextNode's size must
 * fit its constraint and be empty when there is no text or no room. Painting a tree must follow
 * each subnode's frame and leave hidden nodes out.
 */
#include "NodeFixtures.h"
#include "Platform/UI/Nodes/ImageNode.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <future>
#include <thread>

using namespace pt;
using namespace pt::test;

namespace {

// Result of one measure-and-layout pass, compared field by field between the two threads.
struct Measured
{
    QSizeF cell;
    QRectF title;
    QRectF subtitle;
};

// Measures against the width with unbounded height, takes the measured size as the frame, then
// lays out the tree to fill the text frames. The cell is local, so each call starts from a fresh
// node whatever thread it runs on.
Measured measureCell(const QString &text, const QString &detail, qreal width)
{
    RecordingCell cell(text, detail);
    const QSizeF size = cell.measure(QSizeF(width, std::numeric_limits<qreal>::infinity()));
    cell.setFrame(QRectF(QPointF(0, 0), size));
    cell.layoutTree();
    return {size, cell.title->frame(), cell.subtitle->frame()};
}

} // namespace

class TestNodeMeasure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers one line, wrapped text, a narrow column, paragraphs split by a blank line, empty
    // texts, and a width of 15. At 15 the inner width after the 20 points of margin is negative:
    // 15 - 20 = -5.
    void workerAndMainThreadMeasureAlike_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<qreal>("width");
        const QString longText = QStringLiteral(
            "Hold the plank for **forty** seconds, then *rest* and repeat the whole set "
            "three times before you move on to the next exercise of this routine.");
        QTest::newRow("short") << "Squats"
                               << "3 x 12" << qreal(320);
        QTest::newRow("wrapping") << longText << "Keep the back straight" << qreal(320);
        QTest::newRow("narrow column") << longText << "x" << qreal(120);
        QTest::newRow("paragraphs") << "First line\n\nSecond **bold** line"
                                    << "" << qreal(200);
        QTest::newRow("empty texts") << ""
                                     << "" << qreal(320);
        QTest::newRow("no width left") << "Squats"
                                       << "3 x 12" << qreal(15);
    }
    // The main-thread result is taken first, then the same work runs on a new thread through
    // std::async with launch::async. get() waits for that thread, so the references the lambda
    // captures stay valid while it runs.
    void workerAndMainThreadMeasureAlike()
    {
        QFETCH(QString, text);
        QFETCH(QString, detail);
        QFETCH(qreal, width);

        const Measured onMain = measureCell(text, detail, width);
        auto onWorker =
            std::async(std::launch::async, [&] { return measureCell(text, detail, width); });
        const Measured fromWorker = onWorker.get();

        QCOMPARE(fromWorker.cell, onMain.cell);
        QCOMPARE(fromWorker.title, onMain.title);
        QCOMPARE(fromWorker.subtitle, onMain.subtitle);
        // The fixture measures something: real texts give real heights.
        if (!text.isEmpty() && width > 20)
            QVERIFY(onMain.title.height() > 0);
    }

    // zero marks the rows whose size must be empty: no text, no width or no height. In "cut to
    // height", seven words get 30 by 20, so the text must be clipped to fit and still be
    // non-empty.
    void textNodeMeasuresWithinItsConstraint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSizeF>("constraint");
        QTest::addColumn<bool>("zero");
        QTest::newRow("no text") << "" << QSizeF(300, 1e9) << true;
        QTest::newRow("no width") << "Squats" << QSizeF(0, 1e9) << true;
        QTest::newRow("no height") << "Squats" << QSizeF(300, 0) << true;
        QTest::newRow("room") << "Squats" << QSizeF(300, 1e9) << false;
        QTest::newRow("cut to height")
            << "one two three four five six seven" << QSizeF(30, 20) << false;
    }
    // Besides emptiness, the size must fit the constraint in both directions, and calculatedSize
    // must then equal what measure returned.
    void textNodeMeasuresWithinItsConstraint()
    {
        QFETCH(QString, text);
        QFETCH(QSizeF, constraint);
        QFETCH(bool, zero);
        TextNode node;
        node.setAttributedText(markdown(text));
        const QSizeF size = node.measure(constraint);
        QCOMPARE(size.isEmpty(), zero);
        QVERIFY(size.width() <= constraint.width());
        QVERIFY(size.height() <= constraint.height());
        QCOMPARE(node.calculatedSize(), size);
    }

    // The green node covers the bottom ten rows but is hidden, so (2, 35) must still read blue.
    // Point (25, 10) falls inside the 10-point square placed at (20, 5).
    void layerBackedTreePaintsAtItsFrames()
    {
        // A red square inside a blue cell, clipped by nothing: the painter follows frames.
        CellNode cell;
        cell.setBackgroundColor(Qt::blue);
        cell.setFrame(QRectF(0, 0, 40, 40));
        auto square = std::make_shared<ImageNode>();
        QImage red(10, 10, QImage::Format_ARGB32);
        red.fill(Qt::red);
        square->setImage(red);
        square->setFrame(QRectF(20, 5, 10, 10));
        cell.addSubnode(square);
        auto hidden = std::make_shared<DisplayNode>();
        hidden->setBackgroundColor(Qt::green);
        hidden->setFrame(QRectF(0, 30, 40, 10));
        hidden->setHidden(true);
        cell.addSubnode(hidden);

        // The canvas is filled white first, so any pixel the tree fails to paint reads white
        // instead of the expected color.
        QImage canvas(40, 40, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        cell.paintSubtree(painter);
        painter.end();
        QCOMPARE(canvas.pixelColor(2, 2), QColor(Qt::blue));
        QCOMPARE(canvas.pixelColor(25, 10), QColor(Qt::red));
        QCOMPARE(canvas.pixelColor(2, 35), QColor(Qt::blue));
    }
};

QTEST_MAIN(TestNodeMeasure)
#include "tst_nodemeasure.moc"
