/*
 * Turns each row of a list into a widget cell, chosen by the metatype of the row's data. Exercise
 * rows and quick notes become grid cells of labels, and dividers become a cell of three coloured
 * views. Any other data gets an empty cell. A grid cell renders its texts when it is made and
 * measures them on the first size query. It caches the resulting frames, which layout then
 * applies. All widths come from the main screen's width, not from the cell's own bounds.
 */
#include "bench/RoutinePage/WidgetRows.h"

#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCellGeometry.h"
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCellText.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseCellModels.h"

namespace Geometry = EssentialsExerciseCellGeometry;
namespace Text = EssentialsExerciseCellText;

namespace {

// A column is one label's share of the twelve-unit grid, with its text colour and markdown text; a
// null text leaves the label without attributed text.
struct Column
{
    int units;
    QColor color;
    QString text;
};

// Labels on the twelve-unit grid, one line per entry of `lines`.
class GridCell : public pt::ListCell
{
public:
    // Labels are appended in line order alongside their units, so label i is the i-th column
    // counted across all lines; measure walks them in that same order.
    GridCell(const QList<QList<Column>> &lines, const QColor &shade)
    {
        for (const QList<Column> &line : lines) {
            QList<int> units;
            for (const Column &column : line) {
                auto *label = new pt::Label(QString(), this);
                label->setNumberOfLines(0);
                if (!column.text.isNull())
                    label->setAttributedText(
                        Text::parserWithTextColor(column.color).render(column.text));
                m_labels << label;
                units << column.units;
            }
            m_units << units;
        }
        // A default-constructed (invalid) QColor, as quick notes pass, leaves the background
        // untouched.
        if (shade.isValid())
            setBackgroundColor(shade);
    }

    // Measured once, as the node cells are: the table asks for the height, layout reuses it.
    QSizeF sizeThatFits(const QSizeF &) const override
    {
        // Computed once for the cell's life; the mutable members let this const query fill the
        // cache.
        if (!m_measured) {
            m_layout = measure();
            m_measured = true;
        }
        return {pt::Screen::main().size().width(), m_layout.height};
    }

protected:
    void layoutSubviews() override
    {
        // This makes sure the cache exists even when layout comes before any height query.
        sizeThatFits({});
        for (qsizetype i = 0; i < m_labels.size(); ++i)
            m_labels[i]->setFrame(m_layout.frames.value(i));
    }

private:
    Geometry::GridLayout measure() const
    {
        const qreal width = pt::Screen::main().size().width();
        QList<Geometry::GridLine> lines;
        qsizetype next = 0;
        for (const QList<int> &units : m_units) {
            // The unit depends on how many columns the line has, so the 8-2-2 line and the single
            // 12-unit line each get their own unit; a label may use its units times that as its
            // width.
            const qreal unit = Geometry::unitForColumns(width, int(units.size()));
            Geometry::GridLine line{units, {}};
            for (int columnUnits : units) {
                const pt::Label *label = m_labels[next++];
                // A label without text is given an empty size instead of being asked.
                line.measured << (label->hasAttributedText()
                                      ? label->sizeThatFits(QSizeF(columnUnits * unit, 0))
                                      : QSizeF());
            }
            lines << line;
        }
        return Geometry::layOutGrid(width, lines);
    }

    QList<pt::Label *> m_labels;
    QList<QList<int>> m_units;
    mutable Geometry::GridLayout m_layout;
    mutable bool m_measured = false;
};

class DividerCell : public pt::ListCell
{
public:
    explicit DividerCell(const EssentialsExerciseDividerCellModel &model) : m_model(model)
    {
        // The views are created in the order top, bottom, line; layoutSubviews sets their frames
        // by index in that same order.
        for (const QColor &color : {model.topColor, model.bottomColor, Text::DividerLine}) {
            auto *part = new pt::View(this);
            part->setBackgroundColor(color);
            m_parts << part;
        }
    }

    QSizeF sizeThatFits(const QSizeF &) const override
    {
        const qreal width = pt::Screen::main().size().width();
        // Not cached: the height is recomputed on each call from the same divider layout that
        // layoutSubviews applies.
        return {width, Geometry::layOutDivider(width, m_model.showTop, m_model.showBottom).height};
    }

protected:
    void layoutSubviews() override
    {
        const auto layout = Geometry::layOutDivider(pt::Screen::main().size().width(),
                                                    m_model.showTop, m_model.showBottom);
        m_parts[0]->setFrame(layout.top);
        m_parts[1]->setFrame(layout.bottom);
        m_parts[2]->setFrame(layout.line);
    }

private:
    EssentialsExerciseDividerCellModel m_model;
    QList<pt::View *> m_parts;
};

} // namespace

pt::ListCell *WidgetRowsDataSource::cellForItem(pt::ListView *, const pt::IndexPath &path)
{
    const pt::RowItem &row = m_rows.at(path.row);
    const QVariant &data = row.data;
    // On the first line, value1 takes 8 units in dark text and value2 and value3 take 2 units each
    // in light text; value4 fills all 12 units on a second line.
    if (data.metaType() == QMetaType::fromType<EssentialsExerciseCCellModel>()) {
        const auto m = data.value<EssentialsExerciseCCellModel>();
        return new GridCell({{{8, Text::DarkText, m.value1},
                              {2, Text::LightText, m.value2},
                              {2, Text::LightText, m.value3}},
                             {{12, Text::LightText, m.value4}}},
                            m.shade);
    }
    if (data.metaType() == QMetaType::fromType<EssentialsExerciseQuickNotesCellModel>())
        return new GridCell(
            {{{12, Text::DarkText, data.value<EssentialsExerciseQuickNotesCellModel>().text}}},
            QColor());
    if (data.metaType() == QMetaType::fromType<EssentialsExerciseDividerCellModel>())
        return new DividerCell(data.value<EssentialsExerciseDividerCellModel>());
    // Data of any other type gets a plain, empty cell.
    return new pt::ListCell;
}
