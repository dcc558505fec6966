#pragma once

#include <QByteArray>
#include <QHash>
#include <optional>
#include <vector>

// The tables of a body as Qt's importer will build them, so that HtmlCleaner keeps them within
// its bounds (HtmlCleaner.h). Qt takes a row into the nearest table around it (or the table's
// head, body or foot) and a cell into the nearest row; its table is a grid as wide as its widest
// row, where a row's cells sit after the columns that cells of rows above span into it.
namespace pt::HtmlCleaner {

enum class TablePart { None, Table, Section, Row, Cell };

// By the name an element is written as.
TablePart tablePartOf(const QByteArray &name);

// Whether a part sits where Qt looks for it when the nearest open part around it is `context`.
bool placedIn(TablePart part, TablePart context);

// A span attribute's number: 1 when it is none or not a plain number.
int spanNumber(const QByteArray &value);

// The open table parts around the element being walked, innermost last.
class TableContext
{
public:
    TablePart current() const { return m_open.empty() ? TablePart::None : m_open.back(); }
    void open(TablePart part) { m_open.push_back(part); }
    void close() { m_open.pop_back(); }

private:
    std::vector<TablePart> m_open;
};

// A table's own size, which bounds its cells' spans.
struct TableShape
{
    int columns = 1;
    int rows = 1;
};

// The shapes of all tables of a body, measured before any of it is written: a cell's bound
// depends on rows that follow it. A table's columns are those of its widest row when no cell
// spans more columns than the row with most cells has: a heading over three columns keeps its
// span, a span past every row's cells is cut back.
class TableShapes
{
public:
    void openTable(const void *table);
    void openRow();
    void addCell(int colspan);
    void closeTable();

    TableShape shapeOf(const void *table) const { return m_shapes.value(table); }

private:
    struct Measuring
    {
        const void *table = nullptr;
        std::vector<std::vector<int>> rows; // each row's colspans
    };

    std::vector<Measuring> m_open;
    QHash<const void *, TableShape> m_shapes;
};

// The grids of the tables being written, against the body's bounds. Rows and cells are placed
// as Qt places them, so that the cells counted are the cells Qt makes.
class TableGrids
{
public:
    struct Spans
    {
        int columns = 1;
        int rows = 1;
    };

    // False when the table would be nested past the bound.
    bool openTable(const TableShape &shape);
    void closeTable() { m_open.pop_back(); }
    // False when one more row of the innermost table would pass the cell bound.
    bool openRow();
    // The cell's spans, cut to its table's shape, or nothing when it would widen the grid past
    // the cell bound.
    std::optional<Spans> placeCell(int colspan, int rowspan);

private:
    // The cell whose span covers a column, as Qt remembers it.
    struct Cover
    {
        int row = -1;
        int rows = 0;
        int columns = 1;
    };
    struct Grid
    {
        TableShape shape;
        int rows = 0;    // rows placed
        int columns = 0; // the widest row so far
        int column = 0;  // where the next cell of the last row goes
        std::vector<Cover> covers;
    };

    std::vector<Grid> m_open;
    qint64 m_cells = 0; // grid cells of every table placed so far
};

} // namespace pt::HtmlCleaner
