#pragma once

#include "Platform/Core/Error.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// pulsetide [--home DIR] [--bundle DIR] [--screen WxH@SCALE] [--exit-after SECONDS]
//           [--screenshot FILE] [URL]
struct AppOptions
{
    QString home;                        // empty: the default data folder
    QString bundle;                      // empty: the installed Resources
    QSize screenSize{320, 568};          // points
    qreal screenScale = 2.0;
    std::optional<double> exitAfterSeconds;
    QString screenshot;                  // PNG written just before exit
    QUrl url;                            // a link to open (password reset)
};

pt::Result<AppOptions> parseCommandLine(const QStringList &arguments);
QString commandLineUsage();
