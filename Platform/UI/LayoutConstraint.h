#pragma once

namespace pt {

// A constraint as hand-written layouts read it: a constant, a priority (1 to 1000) and
// whether it takes part. Screens flip priorities and constants; the layout code of the
// view decides what they mean.
struct LayoutConstraint
{
    static constexpr float kRequired = 1000;
    static constexpr float kDefaultHigh = 750;
    static constexpr float kDefaultLow = 250;

    double constant = 0;
    float priority = kRequired;
    bool active = true;

    // Of two alternatives, the active one with the higher priority wins; a tie goes to this.
    bool winsOver(const LayoutConstraint &other) const
    {
        if (active != other.active)
            return active;
        return priority >= other.priority;
    }
    friend bool operator==(const LayoutConstraint &, const LayoutConstraint &) = default;
};

} // namespace pt
