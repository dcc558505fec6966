#include "View/Audio/MovieController.h"

MovieController::MovieController(const QList<QUrl> &movieURLs, QObject *parent)
    : pt::ViewController(parent), m_movieURLs(movieURLs)
{
    setObjectName(QStringLiteral("MovieController"));
}

MovieController::~MovieController() = default;
