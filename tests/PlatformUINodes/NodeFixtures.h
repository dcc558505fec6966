/*
 * Shared helpers for the node table tests. They provide pixel-sized fonts, markdown text, a
 * two-text cell that records which thread built, measured and laid it out and how many times, a
 * source whose rows are plain strings and which logs highlight and select callbacks, and lookups
 * that read committed rows back out of a table. The source gives the table one block per row. The
 * table runs that block on a thread of its choosing to get a RecordingCell, then measures and lays
 * it out. Tests then read the cell's fields to see where and how often each step ran.
 */
#pragma once

#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/NodeTableView.h"
#include "Platform/UI/Nodes/TextNode.h"
#include "Platform/UI/TextImport.h"

#include <QFont>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <atomic>

namespace pt::test {

// Sets the size in pixels rather than points, so text heights do not change with the display's
// dots per inch as point sizes would.
inline QFont pixelFont(int size, bool bold = false, bool italic = false)
{
    QFont font;
    font.setPixelSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Renders markdown with a regular, an italic and a bold font of one pixel size, in dark grey.
// Titles use the default 15 and subtitles pass 13.
inline AttributedText markdown(const QString &text, int size = 15)
{
    const MarkdownRenderer renderer{pixelFont(size), pixelFont(size, false, true),
                                    pixelFont(size, true), QColor(0x3f, 0x3f, 0x3f)};
    return renderer.render(text);
}

// A cell of two texts stacked with a 10-point margin, that notes the threads its hooks
// ran on and how often; enough to see where and when a row was built.
class RecordingCell : public CellNode
{
public:
    // Both text nodes are made and added on whichever thread runs the constructor. madeOn keeps
    // that thread so tests can compare it with the threads that later measure and lay out.
    explicit RecordingCell(const QString &text, const QString &detail = {})
        : label(text), madeOn(QThread::currentThread())
    {
        title = std::make_shared<TextNode>();
        title->setAttributedText(markdown(text));
        subtitle = std::make_shared<TextNode>();
        subtitle->setAttributedText(markdown(detail, 13));
        addSubnode(title);
        addSubnode(subtitle);
    }

    QString label;
    std::shared_ptr<TextNode> title;
    std::shared_ptr<TextNode> subtitle;
    QThread *madeOn;
    // These are atomic because the table may measure and lay out on a worker while the test reads
    // them on the main thread. They stay null and zero until the hooks first run.
    std::atomic<QThread *> measuredOn{nullptr};
    std::atomic<QThread *> laidOutOn{nullptr};
    std::atomic<int> measures{0};
    std::atomic<int> layouts{0};

protected:
    // Texts get the width less 20, a 10-point margin each side, and the cell is their summed
    // height plus 20. For example, 320 wide gives the texts 300, and a title 18 high with a
    // subtitle 16 high makes the cell 320 by 54.
    QSizeF calculateSizeThatFits(const QSizeF &constrained) override
    {
        measuredOn = QThread::currentThread();
        ++measures;
        const QSizeF inner(constrained.width() - 20, constrained.height());
        const qreal height = title->measure(inner).height() + subtitle->measure(inner).height();
        return {constrained.width(), height + 20};
    }
    // Uses the sizes kept by the last measure, so calculateSizeThatFits must have run first. The
    // subtitle starts right where the title ends.
    void layout() override
    {
        laidOutOn = QThread::currentThread();
        ++layouts;
        title->setFrame(QRectF(QPointF(10, 10), title->calculatedSize()));
        subtitle->setFrame(
            QRectF(QPointF(10, 10 + title->calculatedSize().height()), subtitle->calculatedSize()));
    }
};

// Rows named by text; each node block carries its text, as a screen's blocks carry
// their row's values.
class TextRowsSource : public NodeTableDataSource
{
public:
    QStringList rows;
    QStringList notSelectable;
    QStringList events;
    std::function<void(const QString &)> beforeBuild; // runs inside the block, on its thread

    int numberOfRows(NodeTableView *, int) override { return int(rows.size()); }
    // The row's text and the hook are copied into the block. The block does not refer to the
    // source, so a later change to rows cannot reach a block already handed out, even one run on
    // another thread.
    NodeBlock nodeBlockForRow(NodeTableView *, const IndexPath &path) override
    {
        const QString text = rows.at(path.row);
        auto hook = beforeBuild;
        return [text, hook]() -> std::shared_ptr<CellNode> {
            if (hook)
                hook(text);
            return std::make_shared<RecordingCell>(text);
        };
    }
    // Matching is by text, so two rows with the same text share one setting.
    bool shouldHighlightRow(NodeTableView *, const IndexPath &path) override
    {
        return !notSelectable.contains(rows.at(path.row));
    }
    // Each callback appends "kind:text" to events, so a test can check the order in which the
    // table called them.
    void didHighlightRow(NodeTableView *, const IndexPath &path) override
    {
        events.append(QStringLiteral("highlight:") + rows.at(path.row));
    }
    void didUnhighlightRow(NodeTableView *, const IndexPath &path) override
    {
        events.append(QStringLiteral("unhighlight:") + rows.at(path.row));
    }
    void didSelectRow(NodeTableView *, const IndexPath &path) override
    {
        events.append(QStringLiteral("select:") + rows.at(path.row));
    }
};

// Looks in section 0. Gives null when the row has no node or its node is not a RecordingCell.
inline RecordingCell *recordingCell(const NodeTableView &table, int row)
{
    return dynamic_cast<RecordingCell *>(table.nodeForRow({0, row}));
}

// Gives each committed row's label in order, with "?" where the node is not a RecordingCell, so a
// failed comparison shows where that row sits.
inline QStringList committedLabels(const NodeTableView &table)
{
    QStringList labels;
    for (int r = 0; r < table.numberOfRows(0); ++r) {
        auto *cell = recordingCell(table, r);
        labels.append(cell ? cell->label : QStringLiteral("?"));
    }
    return labels;
}

} // namespace pt::test
