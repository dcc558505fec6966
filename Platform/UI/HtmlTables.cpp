/*
 * Measures the tables of a body, then checks them against the body's bounds as they are written.
 * TableShapes records each table's rows and colspans, keyed by a table pointer, and on close fixes
 * the table's shape. TableGrids then opens tables with those shapes, counts rows and places cells
 * as Qt does, and refuses nesting, rows or cells that would pass the bounds. Both keep a stack of
 * open tables, innermost last, so opens and closes must pair. tablePartOf and placedIn decide
 * which elements count as table parts and where they fit.
 */
#include "Platform/UI/HtmlTables.h"

#include "Platform/UI/HtmlCleaner.h"

#include <algorithm>

namespace pt::HtmlCleaner {

namespace {

// Past any table's columns or rows: spans are cut to the table's shape anyway.
constexpr int kLargestSpanRead = 1 << 20;

} // namespace

// Names are compared byte for byte and case-sensitively; caption, colgroup and col are None here.
TablePart tablePartOf(const QByteArray &name)
{
    if (name == "table")
        return TablePart::Table;
    if (name == "thead" || name == "tbody" || name == "tfoot")
        return TablePart::Section;
    if (name == "tr")
        return TablePart::Row;
    if (name == "td" || name == "th")
        return TablePart::Cell;
    return TablePart::None;
}

// A cell outside a row, for instance directly in a table or section, is not placed, and the caller
// lets it give way to its content.
bool placedIn(TablePart part, TablePart context)
{
    switch (part) {
    case TablePart::Section:
        return context == TablePart::Table;
    case TablePart::Row:
        return context == TablePart::Table || context == TablePart::Section;
    case TablePart::Cell:
        return context == TablePart::Row;
    case TablePart::Table:
    case TablePart::None:
        return true;
    }
    // Reached only for a value outside the enum.
    return true;
}

// For example " 3 " gives 3, "0" gives 1, "2x" gives 1, and a long run of digits stops growing at
// kLargestSpanRead.
int spanNumber(const QByteArray &value)
{
    const QByteArray digits = value.trimmed();
    if (digits.isEmpty())
        return 1;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 1;
        // Capping at every step keeps number * 10 + 9 far inside int.
        number = std::min(kLargestSpanRead, number * 10 + (c - '0'));
    }
    return std::max(1, number);
}

void TableShapes::openTable(const void *table)
{
    // The table's rows start empty.
    m_open.push_back({table, {}});
}

void TableShapes::openRow()
{
    // A row outside any open table is ignored.
    if (!m_open.empty())
        m_open.back().rows.emplace_back();
}

void TableShapes::addCell(int colspan)
{
    // A cell before any row of its table is ignored.
    if (!m_open.empty() && !m_open.back().rows.empty())
        m_open.back().rows.back().push_back(colspan);
}

void TableShapes::closeTable()
{
    // Pops the innermost table, so a close must follow its open.
    const Measuring table = std::move(m_open.back());
    m_open.pop_back();
    size_t mostCells = 0;
    for (const auto &row : table.rows)
        mostCells = std::max(mostCells, row.size());
    qint64 columns = 1;
    for (const auto &row : table.rows) {
        qint64 width = 0;
        for (const int span : row)
            width += std::min<qint64>(span, qint64(mostCells));
        columns = std::max(columns, width);
    }
    // A table without rows gets 1 column and 1 row; inserting again for the same pointer replaces
    // the shape.
    m_shapes.insert(table.table,
                    {int(std::min<qint64>(columns, kMaxSpan)),
                     int(std::clamp<qsizetype>(qsizetype(table.rows.size()), 1, kMaxSpan))});
}

bool TableGrids::openTable(const TableShape &shape)
{
    // With kMaxTableNesting 3, a fourth table inside the others is refused and left out by the
    // caller.
    if (m_open.size() >= size_t(kMaxTableNesting))
        return false;
    Grid grid;
    grid.shape = shape;
    m_open.push_back(std::move(grid));
    return true;
}

bool TableGrids::openRow()
{
    // A row outside any open table counts no cells.
    if (m_open.empty())
        return true;
    Grid &grid = m_open.back();
    // Every row is as wide as the widest.
    if (m_cells + grid.columns > kMaxTableCells)
        return false;
    // A new row costs the table's present width; later widening is charged to every row in
    // placeCell. At width 4 and 2046 cells counted, the row is refused.
    ++grid.rows;
    grid.column = 0;
    m_cells += grid.columns;
    return true;
}

std::optional<TableGrids::Spans> TableGrids::placeCell(int colspan, int rowspan)
{
    // A cell outside any table or row gets spans of 1 and counts nothing.
    if (m_open.empty() || m_open.back().rows == 0)
        return Spans{};
    Grid &grid = m_open.back();
    // A colspan of 10 in a 3-column table becomes 3.
    const Spans spans{std::clamp(colspan, 1, std::min(kMaxSpan, grid.shape.columns)),
                      std::clamp(rowspan, 1, std::min(kMaxSpan, grid.shape.rows))};
    const int row = grid.rows - 1;
    // A cell sits after the columns that cells of rows above still span into this row.
    int column = grid.column;
    // Each cover holds its cell's whole width, so one jump skips the span; a cover stops counting
    // once row reaches its row + rows.
    while (column < int(grid.covers.size()) &&
           grid.covers[column].row + grid.covers[column].rows > row)
        column += grid.covers[column].columns;
    const int end = column + spans.columns;
    const int columns = std::max(grid.columns, end);
    // Widening charges the new columns for every row placed: 3 rows in a 2-wide grid and a cell
    // ending at column 4 add 3 * 2 = 6.
    const qint64 added = qint64(grid.rows) * (columns - grid.columns);
    // A refused cell leaves the grid as it was.
    if (m_cells + added > kMaxTableCells)
        return std::nullopt;
    if (int(grid.covers.size()) < end)
        grid.covers.resize(size_t(end));
    // Every spanned column records the cell, so later rows skip it while it still reaches down.
    std::fill(grid.covers.begin() + column, grid.covers.begin() + end,
              Cover{row, spans.rows, spans.columns});
    grid.column = end;
    grid.columns = columns;
    m_cells += added;
    return spans;
}

} // namespace pt::HtmlCleaner
