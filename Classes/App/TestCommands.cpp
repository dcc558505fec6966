/*
 * Carries out test links on the running instance. handle() picks the command from the host, the
 * argument from the first path segment and the options from the query, then logs the link without
 * its query as done or refused. A playlist command pushes the playlist screen and may tap a row. A
 * key command sends synthetic media-key events to the focused widget. end-after-grid installs a
 * filter on the key window that terminates the application once a frame shows the discover grid
 * with at least one tile.
 */
#include "App/TestCommands.h"

#include "Platform/Core/Logging.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ListView.h"
#include "Platform/UI/CollectionView.h"
#include "Platform/UI/NavigationController.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverController.h"
#include "View/Audio/AudioPlaylistController.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QUrlQuery>

namespace TestCommands {

namespace {

pt::NavigationController *rootNavigation()
{
    return qobject_cast<pt::NavigationController *>(pt::Application::shared().rootViewController());
}

bool openPlaylist(const QString &identifier, const QUrlQuery &query)
{
    pt::NavigationController *navigation = rootNavigation();
    // A missing identifier or a root that is not a navigation controller refuses before anything
    // is pushed.
    if (identifier.isEmpty() || !navigation)
        return false;
    auto *screen = new AudioPlaylistController;
    screen->setPlaylistIdentifier(identifier);
    navigation->pushViewController(screen, false);
    if (query.hasQueryItem(QStringLiteral("play"))) {
        bool ok = false;
        const int row = query.queryItemValue(QStringLiteral("play")).toInt(&ok);
        // The row must exist in section 0. With 5 items, play=4 taps the last row, while play=5,
        // play=-1 or play=x refuse, and the pushed screen stays shown.
        if (!ok || row < 0 || row >= screen->tableView()->numberOfItems(0))
            return false;
        screen->tableView()->tapItem({0, row});
    }
    return true;
}

bool pressMediaKey(const QString &name, const QUrlQuery &query)
{
    static const QHash<QString, int> keys{
        {QStringLiteral("next"), Qt::Key_MediaNext},
        {QStringLiteral("previous"), Qt::Key_MediaPrevious},
        {QStringLiteral("play"), Qt::Key_MediaPlay},
        {QStringLiteral("pause"), Qt::Key_MediaPause},
        {QStringLiteral("playpause"), Qt::Key_MediaTogglePlayPause},
        {QStringLiteral("stop"), Qt::Key_MediaStop},
        {QStringLiteral("forward"), Qt::Key_AudioForward},
        {QStringLiteral("rewind"), Qt::Key_AudioRewind},
    };
    const auto key = keys.constFind(name);
    // Names are matched exactly, so "Next" refuses.
    if (key == keys.constEnd())
        return false;
    QWidget *window = pt::Application::shared().keyWindow();
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    // An absent held sends both events. held=1 sends the press only, and held=0 sends the release
    // only, so a key pressed with held=1 is released later with held=0.
    const QString held = query.queryItemValue(QStringLiteral("held"));
    // As the window system delivers a key: to the focused widget, past the application's
    // event filters.
    if (held != QLatin1String("0")) {
        QKeyEvent press(QEvent::KeyPress, *key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    if (held != QLatin1String("1")) {
        QKeyEvent release(QEvent::KeyRelease, *key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    return true;
}

// Whether the frame about to be painted shows the discover grid with tiles.
bool gridShowsTiles()
{
    pt::NavigationController *navigation = rootNavigation();
    auto *discover = navigation ? qobject_cast<EssentialsDiscoverController *>(
                                      navigation->topViewController())
                                : nullptr;
    pt::CollectionView *grid = discover ? discover->collectionView() : nullptr;
    return grid && grid->isVisible() && grid->numberOfSections() > 0 &&
           grid->numberOfItems(0) > 0;
}

// Watches the key window's frames; in the turn after the first one that shows the grid, logs
// it and ends the run.
class GridFrameWatcher final : public QObject
{
public:
    explicit GridFrameWatcher(QWidget *window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Asked before the window paints: what is on screen now is what this frame shows.
        const bool frame = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint;
        // m_ending keeps a second frame arriving before the filter is removed from queueing
        // another termination.
        if (frame && !m_ending && gridShowsTiles()) {
            m_ending = true;
            watched->removeEventFilter(this);
            // Queued so that logging and termination happen after this paint has run, not inside
            // event filtering.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pt::SystemLog::write(QStringLiteral("Discover grid shown"));
                    deleteLater();
                    pt::Application::shared().terminate();
                },
                Qt::QueuedConnection);
        }
        // The frame is never consumed, so the window paints as usual.
        return false;
    }

private:
    bool m_ending = false;
};

bool endAfterGridShown()
{
    QWidget *window = pt::Application::shared().keyWindow();
    if (!window)
        return false;
    // The watcher is parented to the window and deletes itself after it fires.
    new GridFrameWatcher(window);
    return true;
}

} // namespace

bool handle(const QUrl &url)
{
    if (url.scheme() != Scheme)
        return false;
    // For a path such as "/abc/def", section 1 between slashes is "abc"; for "/" or an empty path
    // it is empty.
    const QString argument = url.path().section(QLatin1Char('/'), 1, 1);
    const QUrlQuery query(url);
    bool done = false;
    if (url.host() == QLatin1String("playlist"))
        done = openPlaylist(argument, query);
    else if (url.host() == QLatin1String("key"))
        done = pressMediaKey(argument, query);
    else if (url.host() == QLatin1String("end-after-grid"))
        done = endAfterGridShown();
    pt::SystemLog::write(QStringLiteral("Test command %1: %2")
                             .arg(url.toString(QUrl::RemoveQuery), done ? "done" : "refused"));
    // Any link with the test scheme counts as handled, even an unknown host, which is only logged
    // as refused.
    return true;
}

} // namespace TestCommands
