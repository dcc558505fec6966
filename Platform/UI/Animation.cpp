/*
 * Runs block-based property animations and cross-dissolves. animate() points g_recording at a
 * local Recording while the changes block runs, so setters that call captureChange() store their
 * from and to values instead of applying them. Afterwards each change whose target still lives
 * becomes a QPropertyAnimation in one parallel group, and the group deletes itself when it stops.
 * Instant mode and non-positive durations skip recording and run the block directly.
 * transitionCrossDissolve fades a snapshot of the view's old look over the already changed view.
 */
#include "Platform/UI/Animation.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace pt::Animation {

namespace {

struct RecordedChange
{
    // A QPointer, so a target destroyed between recording and animating reads as null and is
    // skipped when the group is built.
    QPointer<QObject> target;
    QByteArray property;
    QVariant from;
    QVariant to;
};

struct Recording
{
    std::vector<RecordedChange> changes;
};

bool g_instant = false;
Recording *g_recording = nullptr; // the animate() block being run; main thread only

// Defers the completion to the next event-loop turn with a zero timer, so a zero-length animation
// outside instant mode never calls back before animate() returns.
void finishLater(Completion completion, bool finished)
{
    if (!completion)
        return;
    QTimer::singleShot(0, [completion = std::move(completion), finished] { completion(finished); });
}

} // namespace

void setInstant(bool instant)
{
    g_instant = instant;
}

bool isInstant()
{
    return g_instant;
}

bool captureChange(QObject *target, const char *property, const QVariant &from, const QVariant &to)
{
    if (!g_recording)
        return false;
    g_recording->changes.push_back({target, property, from, to});
    return true;
}

void animate(double seconds, const Changes &changes, Completion completion,
             const QEasingCurve &curve)
{
    // Only instant mode completes synchronously; a zero or negative duration still completes
    // asynchronously through finishLater.
    if (g_instant || seconds <= 0) {
        if (changes)
            changes();
        if (g_instant) {
            if (completion)
                completion(true);
        } else {
            finishLater(std::move(completion), true);
        }
        return;
    }

    Recording recording;
    // The outer recording is saved and restored, so an animate() nested in a changes block
    // collects into its own recording and the outer block keeps recording afterwards.
    Recording *outer = g_recording;
    g_recording = &recording;
    if (changes)
        changes();
    g_recording = outer;

    // Owned by the application as well, so that one still running when the application quits
    // goes with it instead of outliving the animation timer that held it.
    auto *group = new QParallelAnimationGroup(QCoreApplication::instance());
    // For example, 0.25 s gives 250 ms.
    const int ms = qRound(seconds * 1000);
    for (const auto &change : recording.changes) {
        if (!change.target)
            continue;
        auto *animation = new QPropertyAnimation(change.target, change.property, group);
        animation->setDuration(ms);
        animation->setStartValue(change.from);
        animation->setEndValue(change.to);
        animation->setEasingCurve(curve);
        group->addAnimation(animation);
    }
    // The group is empty when the block recorded nothing or every target has died.
    if (group->animationCount() == 0) {
        delete group;
        // Nothing to move, but the caller still sees the completion after the duration.
        QTimer::singleShot(ms, [completion = std::move(completion)] {
            if (completion)
                completion(true);
        });
        return;
    }
    QObject::connect(group, &QAbstractAnimation::finished, group,
                     [completion = std::move(completion)] {
                         if (completion)
                             completion(true);
                     });
    // DeleteWhenStopped deletes the group after it finishes, and its child animations with it.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void transitionCrossDissolve(QWidget *view, double seconds, const Changes &changes,
                             Completion completion)
{
    // Falls back to an immediate change when there is nothing to dissolve on: no view, instant
    // mode, no duration, a hidden view or no parent to host the snapshot.
    if (!view || g_instant || seconds <= 0 || !view->isVisible() || !view->parentWidget()) {
        animate(0, changes, std::move(completion));
        return;
    }
    // The old look fades out on a snapshot laid over the view while the view already
    // shows the new one underneath.
    auto *snapshot = new QLabel(view->parentWidget());
    // Taps pass through the fading snapshot to the view beneath.
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Grabbed before the changes run, so the pixmap holds the old look.
    snapshot->setPixmap(view->grab());
    snapshot->setGeometry(view->geometry());
    snapshot->show();
    snapshot->raise();
    if (changes)
        changes();
    auto *effect = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(effect);
    // Effect and fade are children of the snapshot, so deleting the snapshot removes them too;
    // because the snapshot is also the connection's context, a snapshot destroyed early means the
    // completion never runs.
    auto *fade = new QPropertyAnimation(effect, "opacity", snapshot);
    fade->setDuration(qRound(seconds * 1000));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QAbstractAnimation::finished, snapshot,
                     [snapshot, completion = std::move(completion)] {
                         snapshot->deleteLater();
                         if (completion)
                             completion(true);
                     });
    fade->start();
}

} // namespace pt::Animation
