#include "View/Audio/AudioPlaylistController.h"

AudioPlaylistController::AudioPlaylistController(QObject *parent) : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("AudioPlaylistController"));
}

AudioPlaylistController::~AudioPlaylistController() = default;
