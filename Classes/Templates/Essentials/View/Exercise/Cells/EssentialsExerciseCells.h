#pragma once

#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/TextNode.h"
#include "Platform/UI/TextImport.h"
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCellGeometry.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseCellModels.h"

#include <QList>
#include <memory>
#include <vector>

// The cells of a routine page, one per row kind. Each is made from its row model on the
// thread that builds the page's rows: it renders its markdown once, there, and its measuring
// hook measures the ready texts against the width of the main screen (not the table's); the
// layout hook only places what was measured.
class EssentialsExerciseCell : public pt::CellNode
{
};

// The template and quick-note cells: texts on lines of twelve units each.
class EssentialsExerciseGridCell : public EssentialsExerciseCell
{
public:
    // The text node of column i (0-based), in the order of the lines.
    pt::TextNode *column(int i) const;
    int columnCount() const { return int(m_columns.size()); }
    // The unit of each line, known once measured.
    qreal rowCellSize(int line) const { return m_layout.lineUnits.value(line); }

protected:
    enum class Tone { Dark, Light };
    struct Column
    {
        int units;
        Tone tone;
        QString text;
    };
    using Line = QList<Column>;

    explicit EssentialsExerciseGridCell(const QList<Line> &lines);

    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void layout() override;

    const pt::MarkdownRenderer darkParser;
    const pt::MarkdownRenderer lightParser;

private:
    QList<QList<int>> m_units;
    std::vector<std::shared_ptr<pt::TextNode>> m_columns;
    EssentialsExerciseCellGeometry::GridLayout m_layout;
};

// Template A: value1 over value2, one column each.
class EssentialsExerciseACell : public EssentialsExerciseGridCell
{
public:
    static QString cellIdentifier() { return EssentialsExerciseCellIdentifier::A; }
    explicit EssentialsExerciseACell(const EssentialsExerciseACellModel &model);
    pt::TextNode *c1() const { return column(0); }
    pt::TextNode *c2() const { return column(1); }
    qreal row1CellSize() const { return rowCellSize(0); }
    qreal row2CellSize() const { return rowCellSize(1); }
};

// Template B: value1 (8 units) and value2 (4), over value3.
class EssentialsExerciseBCell : public EssentialsExerciseGridCell
{
public:
    static QString cellIdentifier() { return EssentialsExerciseCellIdentifier::B; }
    explicit EssentialsExerciseBCell(const EssentialsExerciseBCellModel &model);
    pt::TextNode *c1() const { return column(0); }
    pt::TextNode *c2() const { return column(1); }
    pt::TextNode *c3() const { return column(2); }
    qreal row1CellSize() const { return rowCellSize(0); }
    qreal row2CellSize() const { return rowCellSize(1); }
};

// Template C: value1 (8 units), value2 (2) and value3 (2), over value4.
class EssentialsExerciseCCell : public EssentialsExerciseGridCell
{
public:
    static QString cellIdentifier() { return EssentialsExerciseCellIdentifier::C; }
    explicit EssentialsExerciseCCell(const EssentialsExerciseCCellModel &model);
    pt::TextNode *c1() const { return column(0); }
    pt::TextNode *c2() const { return column(1); }
    pt::TextNode *c3() const { return column(2); }
    pt::TextNode *c4() const { return column(3); }
    qreal row1CellSize() const { return rowCellSize(0); }
    qreal row2CellSize() const { return rowCellSize(1); }
};

// Template D: three lines, value1 to value3 (2, 8, 2 units) light, value4 to value6
// (8, 2, 2) dark, value7 light.
class EssentialsExerciseDCell : public EssentialsExerciseGridCell
{
public:
    static QString cellIdentifier() { return EssentialsExerciseCellIdentifier::D; }
    explicit EssentialsExerciseDCell(const EssentialsExerciseDCellModel &model);
    pt::TextNode *c1() const { return column(0); }
    pt::TextNode *c2() const { return column(1); }
    pt::TextNode *c3() const { return column(2); }
    pt::TextNode *c4() const { return column(3); }
    pt::TextNode *c5() const { return column(4); }
    pt::TextNode *c6() const { return column(5); }
    pt::TextNode *c7() const { return column(6); }
    qreal row1CellSize() const { return rowCellSize(0); }
    qreal row2CellSize() const { return rowCellSize(1); }
    qreal row3CellSize() const { return rowCellSize(2); }
};

// The routine's short description (or "No Content"), dark, over the whole line.
class EssentialsExerciseQuickNotesCell : public EssentialsExerciseGridCell
{
public:
    static QString cellIdentifier() { return EssentialsExerciseCellIdentifier::QuickNotes; }
    explicit EssentialsExerciseQuickNotesCell(const EssentialsExerciseQuickNotesCellModel &model);
    pt::TextNode *title() const { return column(0); }
    qreal row1CellSize() const { return rowCellSize(0); }
};

// The row that opens the routine's guide: an icon, the guide's title and a disclosure mark.
class EssentialsExerciseGuideCell : public EssentialsExerciseCell
{
public:
    static QString cellIdentifier() { return EssentialsExerciseCellIdentifier::Guide; }
    explicit EssentialsExerciseGuideCell(const EssentialsExerciseGuideCellModel &model);
    pt::TextNode *icon() const { return m_icon.get(); }
    pt::TextNode *title() const { return m_title.get(); }
    pt::TextNode *disclosure() const { return m_disclosure.get(); }
    qreal row1CellSize() const { return m_unit; }
    qreal row1RequiredHeight() const { return m_layout.height; }

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void layout() override;

private:
    const pt::MarkdownRenderer darkParser;
    const pt::MarkdownRenderer darkIconParser;
    std::shared_ptr<pt::TextNode> m_icon;
    std::shared_ptr<pt::TextNode> m_title;
    std::shared_ptr<pt::TextNode> m_disclosure;
    qreal m_unit = 0;
    EssentialsExerciseCellGeometry::GuideLayout m_layout;
};

// A thin grey line between two coloured halves, each half drawn only when shown.
class EssentialsExerciseDividerCell : public EssentialsExerciseCell
{
public:
    static QString cellIdentifier() { return EssentialsExerciseCellIdentifier::Divider; }
    explicit EssentialsExerciseDividerCell(const EssentialsExerciseDividerCellModel &model);
    pt::DisplayNode *top() const { return m_top.get(); }
    pt::DisplayNode *bottom() const { return m_bottom.get(); }
    pt::DisplayNode *line() const { return m_line.get(); }

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void layout() override;

private:
    EssentialsExerciseDividerCellModel m_model;
    std::shared_ptr<pt::DisplayNode> m_top;
    std::shared_ptr<pt::DisplayNode> m_bottom;
    std::shared_ptr<pt::DisplayNode> m_line;
    EssentialsExerciseCellGeometry::DividerLayout m_layout;
};

namespace EssentialsExerciseCells {

// The node of a row, by its cell identifier; an empty cell for one that names no cell.
std::shared_ptr<pt::CellNode> nodeForRow(const QString &cellIdentifier, const QVariant &model);

} // namespace EssentialsExerciseCells
