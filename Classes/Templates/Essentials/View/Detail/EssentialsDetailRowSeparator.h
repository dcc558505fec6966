#pragma once

#include "Platform/UI/View.h"

#include <QColor>

// The 1-point separator along the bottom of a class detail row, a child of the cell itself so
// that it spans the accessory too.
namespace EssentialsDetailRowSeparator {

inline pt::View *make(QWidget *cell)
{
    auto *line = new pt::View(cell);
    line->setObjectName(QStringLiteral("line"));
    line->setBackgroundColor(QColor(0xee, 0xee, 0xee));
    return line;
}

inline void place(pt::View *line, const QSizeF &cellSize)
{
    line->setFrame(QRectF(0, cellSize.height() - 1, cellSize.width(), 1));
    line->raise();
}

} // namespace EssentialsDetailRowSeparator
