#pragma once

#include <QEasingCurve>
#include <QVariant>
#include <functional>

class QObject;
class QWidget;

namespace pt {

// Block-based view animation. Inside animate()'s changes block, animatable setters
// (View::setFrame, View::setAlpha) record their change instead of applying it; the
// recorded changes then run together over the duration. Everything else in the block
// happens at once. Main thread only.
namespace Animation {

using Changes = std::function<void()>;
using Completion = std::function<void(bool finished)>;

void animate(double seconds, const Changes &changes, Completion completion = {},
             const QEasingCurve &curve = QEasingCurve::InOutQuad);

// Runs the changes on the view and cross-dissolves from its old look to the new one.
void transitionCrossDissolve(QWidget *view, double seconds, const Changes &changes,
                             Completion completion = {});

// Instant mode, for tests: nothing animates, completions run synchronously before
// animate() returns. Off by default.
void setInstant(bool instant);
bool isInstant();

// For animatable setters: answers true when the change was recorded by a running
// animate() block (the caller must not apply it now).
bool captureChange(QObject *target, const char *property, const QVariant &from, const QVariant &to);

} // namespace Animation

} // namespace pt
