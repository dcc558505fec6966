// The entry of the module that holds the movie player (see MoviePlayback.h).
#include "Platform/Media/MoviePlayback.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Media/MoviePlayerView.h"

namespace {

// Adapts a MoviePlayer to the MoviePlayback interface the application links, passing each call
// straight to the player.
class MoviePlayerPlayback final : public pt::MoviePlayback
{
public:
    // The player is parented to owner, so the owner's object tree deletes it, not this wrapper.
    explicit MoviePlayerPlayback(QObject *owner) : m_player(new pt::MoviePlayer(owner)) {}

    QWidget *view() override { return m_player->view(); }
    void setContentURL(const QUrl &url) override { m_player->setContentURL(url); }
    void play() override { m_player->play(); }
    void exit() override { m_player->exit(); }
    void onExitRequested(std::function<void()> exitRequested) override
    {
        // Each call adds another connection. With the player as context, the callback goes when
        // the player is deleted.
        QObject::connect(m_player, &pt::MoviePlayer::exitRequested, m_player,
                         std::move(exitRequested));
    }
    pt::MoviePlayer *player() override { return m_player; }

private:
    pt::MoviePlayer *m_player; // owned by the owner given
};

} // namespace

// Looked up by name in makeMoviePlayback, whose caller takes ownership through a unique_ptr.
extern "C" Q_DECL_EXPORT pt::MoviePlayback *pt_makeMoviePlayback(QObject *owner)
{
    return new MoviePlayerPlayback(owner);
}
