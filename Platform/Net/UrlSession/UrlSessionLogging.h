#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcUrlSession)

namespace pt {

// A URL as log lines may show it: no query, fragment or user info, because track URLs may be
// signed and their signature travels in the query.
QString loggableUrl(const QUrl &url);

} // namespace pt
