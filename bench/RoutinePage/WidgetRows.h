#pragma once

#include "Platform/UI/ListView.h"

// The floor of the routine-page benchmark: the same rows as ordinary widget cells, made,
// rendered from markdown and measured on the main thread, with the same geometry and texts as
// the node cells.
class WidgetRowsDataSource : public pt::ListViewDataSource
{
public:
    explicit WidgetRowsDataSource(const QList<pt::RowItem> &rows) : m_rows(rows) {}

    int numberOfItems(pt::ListView *, int) override { return int(m_rows.size()); }
    pt::ListCell *cellForItem(pt::ListView *view, const pt::IndexPath &path) override;

private:
    QList<pt::RowItem> m_rows;
};
