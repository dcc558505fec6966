#include "Platform/UI/AppearanceCompletion.h"

#include <utility>

namespace pt {

namespace {

std::function<void()> &pendingCompletion()
{
    static std::function<void()> completion;
    return completion;
}

} // namespace

void completeAppearanceOnFirstRead(std::function<void()> completion)
{
    pendingCompletion() = std::move(completion);
}

void completeAppearance()
{
    // Taken out first: the completion itself writes through the appearance readers.
    if (const std::function<void()> completion = std::exchange(pendingCompletion(), nullptr))
        completion();
}

} // namespace pt
