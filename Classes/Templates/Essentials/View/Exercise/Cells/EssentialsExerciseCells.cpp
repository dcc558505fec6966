/*
 * Builds and sizes the routine page's cell nodes. Each cell creates its child nodes in its
 * constructor, rendering markdown only once. calculateSizeThatFits then measures them against the
 * main screen's width and stores a layout from EssentialsExerciseCellGeometry. layout() only
 * assigns those stored frames, so a measuring pass must run before it. Template cells A to D and
 * the quick-note cell share one grid base and differ only in the lines they pass it; nodeForRow
 * chooses the cell class by identifier and unpacks the row's model from its QVariant.
 */
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCells.h"

#include "Platform/UI/Screen.h"
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCellText.h"

namespace Geometry = EssentialsExerciseCellGeometry;
namespace Text = EssentialsExerciseCellText;

namespace {

// The cells span the main screen, whatever width the table gives them.
qreal screenWidth()
{
    return pt::Screen::main().size().width();
}

std::shared_ptr<pt::TextNode> makeTextNode(const QString &text, const pt::MarkdownRenderer &parser)
{
    auto node = std::make_shared<pt::TextNode>();
    // The text is rendered here, in the constructor, so measuring and layout reuse the attributed
    // text.
    Text::applyTextToTextNodeWithParser(text, *node, parser);
    return node;
}

QSizeF measureAtWidth(pt::DisplayNode &node, qreal width)
{
    // Infinite height leaves only the width as a constraint, so the result is the text's natural
    // height at that width.
    return node.measure(QSizeF(width, std::numeric_limits<qreal>::infinity()));
}

} // namespace

// Grid cells

EssentialsExerciseGridCell::EssentialsExerciseGridCell(const QList<Line> &lines)
    : darkParser(Text::parserWithTextColor(Text::DarkText)),
      lightParser(Text::parserWithTextColor(Text::LightText))
{
    // Columns are flattened in line order into m_columns, while m_units keeps each line's widths
    // so measuring can walk both lists in step.
    for (const Line &line : lines) {
        QList<int> units;
        for (const Column &column : line) {
            units << column.units;
            m_columns.push_back(
                makeTextNode(column.text, column.tone == Tone::Dark ? darkParser : lightParser));
            addSubnode(m_columns.back());
        }
        m_units << units;
    }
}

pt::TextNode *EssentialsExerciseGridCell::column(int i) const
{
    // An index outside the columns gives null, so an accessor such as c4() on a cell with fewer
    // columns returns null.
    return i >= 0 && i < int(m_columns.size()) ? m_columns[size_t(i)].get() : nullptr;
}

QSizeF EssentialsExerciseGridCell::calculateSizeThatFits(const QSizeF &)
{
    const qreal width = screenWidth();
    QList<Geometry::GridLine> lines;
    // The index advances through m_columns in the same order the constructor filled it.
    size_t next = 0;
    for (const QList<int> &units : std::as_const(m_units)) {
        // Each line's unit depends on that line's column count, so lines with different column
        // counts have different units.
        const qreal unit = Geometry::unitForColumns(width, int(units.size()));
        Geometry::GridLine line{units, {}};
        for (int columnUnits : units)
            line.measured << measureAtWidth(*m_columns[next++], columnUnits * unit);
        lines << line;
    }
    // The stored layout serves layout() and rowCellSize().
    m_layout = Geometry::layOutGrid(width, lines);
    // The width returned is always the screen's, whatever size the table offered.
    return {width, m_layout.height};
}

void EssentialsExerciseGridCell::layout()
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i]->setFrame(m_layout.frames.value(qsizetype(i)));
}

namespace {
template <typename Model> void shadeCell(pt::CellNode &cell, const Model &model)
{
    // A row without a shade has no background of its own.
    if (model.shade.isValid())
        cell.setBackgroundColor(model.shade);
}
} // namespace

EssentialsExerciseACell::EssentialsExerciseACell(const EssentialsExerciseACellModel &m)
    : EssentialsExerciseGridCell({{{12, Tone::Dark, m.value1}}, {{12, Tone::Light, m.value2}}})
{
    shadeCell(*this, m);
}

EssentialsExerciseBCell::EssentialsExerciseBCell(const EssentialsExerciseBCellModel &m)
    : EssentialsExerciseGridCell(
          {{{8, Tone::Dark, m.value1}, {4, Tone::Light, m.value2}}, {{12, Tone::Light, m.value3}}})
{
    shadeCell(*this, m);
}

EssentialsExerciseCCell::EssentialsExerciseCCell(const EssentialsExerciseCCellModel &m)
    : EssentialsExerciseGridCell(
          {{{8, Tone::Dark, m.value1}, {2, Tone::Light, m.value2}, {2, Tone::Light, m.value3}},
           {{12, Tone::Light, m.value4}}})
{
    shadeCell(*this, m);
}

EssentialsExerciseDCell::EssentialsExerciseDCell(const EssentialsExerciseDCellModel &m)
    : EssentialsExerciseGridCell(
          {{{2, Tone::Light, m.value1}, {8, Tone::Light, m.value2}, {2, Tone::Light, m.value3}},
           {{8, Tone::Dark, m.value4}, {2, Tone::Dark, m.value5}, {2, Tone::Dark, m.value6}},
           {{12, Tone::Light, m.value7}}})
{
    shadeCell(*this, m);
}

EssentialsExerciseQuickNotesCell::EssentialsExerciseQuickNotesCell(
    const EssentialsExerciseQuickNotesCellModel &model)
    : EssentialsExerciseGridCell({{{12, Tone::Dark, model.text}}})
{
}

// Guide cell

EssentialsExerciseGuideCell::EssentialsExerciseGuideCell(
    const EssentialsExerciseGuideCellModel &model)
    : darkParser(Text::parserWithTextColor(Text::DarkText)),
      darkIconParser(Text::iconParserWithTextColor(Text::LightText)),
      m_icon(makeTextNode(model.icon, darkIconParser)),
      m_title(makeTextNode(model.title, darkParser)),
      m_disclosure(makeTextNode(model.disclosure, darkIconParser))
{
    addSubnode(m_icon);
    addSubnode(m_title);
    addSubnode(m_disclosure);
}

QSizeF EssentialsExerciseGuideCell::calculateSizeThatFits(const QSizeF &)
{
    const qreal width = screenWidth();
    // The unit is kept so row1CellSize() can report it after measuring.
    m_unit = Geometry::guideUnit(width);
    // The icon and disclosure are measured at one unit wide and the title at ten.
    m_layout = Geometry::layOutGuide(width, measureAtWidth(*m_icon, m_unit),
                                     measureAtWidth(*m_title, 10 * m_unit),
                                     measureAtWidth(*m_disclosure, m_unit));
    return {width, m_layout.height};
}

void EssentialsExerciseGuideCell::layout()
{
    m_icon->setFrame(m_layout.icon);
    m_title->setFrame(m_layout.title);
    m_disclosure->setFrame(m_layout.disclosure);
}

// Divider cell

EssentialsExerciseDividerCell::EssentialsExerciseDividerCell(
    const EssentialsExerciseDividerCellModel &model)
    : m_model(model), m_top(std::make_shared<pt::DisplayNode>()),
      m_bottom(std::make_shared<pt::DisplayNode>()), m_line(std::make_shared<pt::DisplayNode>())
{
    // The halves are coloured even when hidden; a hidden half just gets an empty frame.
    m_top->setBackgroundColor(model.topColor);
    m_bottom->setBackgroundColor(model.bottomColor);
    m_line->setBackgroundColor(Text::DividerLine);
    // The line last, so that it lies above the halves.
    addSubnode(m_top);
    addSubnode(m_bottom);
    addSubnode(m_line);
}

QSizeF EssentialsExerciseDividerCell::calculateSizeThatFits(const QSizeF &)
{
    // The layout depends only on the screen width and the model's two show flags.
    m_layout = Geometry::layOutDivider(screenWidth(), m_model.showTop, m_model.showBottom);
    return {screenWidth(), m_layout.height};
}

void EssentialsExerciseDividerCell::layout()
{
    m_top->setFrame(m_layout.top);
    m_line->setFrame(m_layout.line);
    m_bottom->setFrame(m_layout.bottom);
}

// Row to node

namespace EssentialsExerciseCells {

namespace {

template <typename Cell, typename Model> std::shared_ptr<pt::CellNode> make(const QVariant &model)
{
    // If the variant does not hold a Model, Qt's value() gives a default-constructed one, and the
    // cell is built from that.
    return std::make_shared<Cell>(model.value<Model>());
}

} // namespace

std::shared_ptr<pt::CellNode> nodeForRow(const QString &cellIdentifier, const QVariant &model)
{
    // Identifiers are compared in turn and the first match decides the cell class.
    if (cellIdentifier == EssentialsExerciseACell::cellIdentifier())
        return make<EssentialsExerciseACell, EssentialsExerciseACellModel>(model);
    if (cellIdentifier == EssentialsExerciseBCell::cellIdentifier())
        return make<EssentialsExerciseBCell, EssentialsExerciseBCellModel>(model);
    if (cellIdentifier == EssentialsExerciseCCell::cellIdentifier())
        return make<EssentialsExerciseCCell, EssentialsExerciseCCellModel>(model);
    if (cellIdentifier == EssentialsExerciseDCell::cellIdentifier())
        return make<EssentialsExerciseDCell, EssentialsExerciseDCellModel>(model);
    if (cellIdentifier == EssentialsExerciseDividerCell::cellIdentifier())
        return make<EssentialsExerciseDividerCell, EssentialsExerciseDividerCellModel>(model);
    if (cellIdentifier == EssentialsExerciseQuickNotesCell::cellIdentifier())
        return make<EssentialsExerciseQuickNotesCell, EssentialsExerciseQuickNotesCellModel>(model);
    if (cellIdentifier == EssentialsExerciseGuideCell::cellIdentifier())
        return make<EssentialsExerciseGuideCell, EssentialsExerciseGuideCellModel>(model);
    // An unknown identifier gets a plain cell with no content.
    return std::make_shared<pt::CellNode>();
}

} // namespace EssentialsExerciseCells
