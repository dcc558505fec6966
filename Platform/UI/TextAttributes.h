#pragma once

#include <QColor>
#include <QFont>
#include <optional>

namespace pt {

// The title text attributes of bars and bar button items: a font and a colour, each
// optional so that a style can replace one and keep the other.
struct TextAttributes
{
    std::optional<QFont> font;
    QColor color; // invalid: not set

    TextAttributes mergedOver(const TextAttributes &base) const
    {
        TextAttributes merged = base;
        if (font)
            merged.font = font;
        if (color.isValid())
            merged.color = color;
        return merged;
    }
    friend bool operator==(const TextAttributes &, const TextAttributes &) = default;
};

// Control states: normal, highlighted (pressed), disabled, selected.
enum class ControlState { Normal, Highlighted, Disabled, Selected };

} // namespace pt
