#pragma once

#include <QUrl>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace pt {

class MoviePlayer;

// The movie player as the screens drive it. The player (Qt Multimedia) lives in a module
// opened the first time a video is shown, so that a run that shows none never loads Qt
// Multimedia; this interface is all the application links.
class MoviePlayback
{
public:
    virtual ~MoviePlayback() = default;

    virtual QWidget *view() = 0;
    virtual void setContentURL(const QUrl &url) = 0;
    virtual void play() = 0;
    virtual void exit() = 0;
    // Called when the member leaves the player (Done or Escape).
    virtual void onExitRequested(std::function<void()> exitRequested) = 0;
    // The player behind it; nullptr when the module could not be opened.
    virtual MoviePlayer *player() = 0;
};

// A player whose widgets and player object belong to `owner`. When the module cannot be
// opened the answer shows nothing and asks to be left as soon as it is played.
std::unique_ptr<MoviePlayback> makeMoviePlayback(QObject *owner);

// The module's entry.
using MakeMoviePlaybackFunction = MoviePlayback *(*)(QObject *owner);
inline constexpr const char *kMoviePlayerModule = "pulsetide-video";
inline constexpr const char *kMakeMoviePlaybackSymbol = "pt_makeMoviePlayback";

} // namespace pt
