#pragma once

#include <QtGlobal>
#include <concepts>

// What every row model of the class detail screen answers: the flag that marks the last row of
// the list (the space below it stays white) and the content hash that is the row's identity and
// the key of the screen's row-height cache.
template <typename Model>
concept EssentialsDetailCellModel = requires(Model model, const Model &constModel)
{
    {model.lastItem = true};
    {
        constModel.hash()
        } -> std::same_as<quint64>;
};
