#include "Platform/Media/MoviePlayback.h"

#include "Platform/Core/Logging.h"
#include "Platform/Core/Modules.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace pt {

namespace {

// Stands in for the player when its module cannot be opened: an empty picture that asks to be
// left once played, so the member is never held in front of it.
class UnavailableMoviePlayback final : public MoviePlayback
{
public:
    explicit UnavailableMoviePlayback(QObject *owner) : m_owner(owner) {}

    QWidget *view() override
    {
        if (!m_view)
            m_view = new QWidget;
        return m_view;
    }
    void setContentURL(const QUrl &) override {}
    void play() override
    {
        qCWarning(lcCore) << "No movie player: the video is not shown";
        QMetaObject::invokeMethod(
            m_owner,
            [exitRequested = m_exitRequested] {
                if (exitRequested)
                    exitRequested();
            },
            Qt::QueuedConnection);
    }
    void exit() override {}
    void onExitRequested(std::function<void()> exitRequested) override
    {
        m_exitRequested = std::move(exitRequested);
    }
    MoviePlayer *player() override { return nullptr; }

private:
    QObject *m_owner;
    QPointer<QWidget> m_view; // parented by whoever shows it
    std::function<void()> m_exitRequested;
};

} // namespace

std::unique_ptr<MoviePlayback> makeMoviePlayback(QObject *owner)
{
    const auto make = reinterpret_cast<MakeMoviePlaybackFunction>(
        Modules::resolve(QString::fromLatin1(kMoviePlayerModule), kMakeMoviePlaybackSymbol));
    if (MoviePlayback *playback = make ? make(owner) : nullptr)
        return std::unique_ptr<MoviePlayback>(playback);
    return std::make_unique<UnavailableMoviePlayback>(owner);
}

} // namespace pt
