/*
 * Each helper writes one fixed-format line to pt::SystemLog. URLs always pass through urlText
 * first, so a signed track URL is logged without its query. Only the format lives here, and
 * callers decide when each line is written.
 */
#pragma once

#include "Platform/Core/Logging.h"
#include "Platform/Net/UrlSession/UrlSessionLogging.h"

#include <QString>
#include <QUrl>

// The download service's system-log lines, in one place. URLs appear without their query:
// track URLs may be signed.
namespace DownloadLog {

// This is the single path every helper takes to the system log.
inline void write(const QString &line)
{
    pt::SystemLog::write(line);
}

// pt::loggableUrl decides how much of the URL is logged.
inline QString urlText(const QUrl &url)
{
    return pt::loggableUrl(url);
}

inline void alreadyExists()
{
    write(QStringLiteral("Already exists"));
}
inline void movingToForeground(const QString &session)
{
    // The session is the one the download is leaving.
    write(QStringLiteral("Moving to foreground from %1").arg(session));
}
inline void startingDownload(const QString &session, const QUrl &url)
{
    // The session name is the one the new task starts in, for example "ForegroundWifi".
    write(QStringLiteral("Starting download. %1 -> %2").arg(session, urlText(url)));
}
inline void restartingDownload(const QString &session, const QUrl &url)
{
    write(QStringLiteral("Restarting download. %1 -> %2").arg(session, urlText(url)));
}
inline void foundExisting(int count)
{
    write(QStringLiteral("Found %1 existing downloads").arg(count));
}
inline void migrating(const QString &source, const QString &target)
{
    write(QStringLiteral("Migrating from %1 session to %2.").arg(source, target));
}
inline void migratingCount(int count)
{
    write(QStringLiteral("Migrating %1 tasks").arg(count));
}
inline void conditionallyMigrating(const QString &source, const QString &target)
{
    write(QStringLiteral("Conditionally migrating from %1 session to %2.").arg(source, target));
}
// Only the wording differs: the flag tells whether the moved task continues from its bytes or
// starts over.
inline void migratingTask(bool withResumeData, const QString &target, const QUrl &url)
{
    write((withResumeData ? QStringLiteral("Migrating task with resume data to %1: %2")
                          : QStringLiteral("Migrating task without resume data to %1: %2"))
              .arg(target, urlText(url)));
}
inline void saveResult(int result)
{
    write(QStringLiteral("save result: %1").arg(result));
}
inline void sessionDescription(const QString &name, const QString &description)
{
    write(QStringLiteral("Session Description: %1 %2").arg(name, description));
}
inline void moveError(const QString &error)
{
    write(QStringLiteral("ERROR: %1").arg(error));
}
inline void completed(const QString &session, const QUrl &url, const QString &error)
{
    // All three fields are filled in one pass, so a "%1" inside the URL or the error text is not
    // substituted again.
    write(QStringLiteral("%1: Completed here: %2 -> %3").arg(session, urlText(url), error));
}
inline void thereWasAnError(const QString &error)
{
    write(QStringLiteral("there was an error: %1").arg(error));
}
inline void somethingIsDifferent(qint64 before, qint64 now)
{
    // The two counts are printed in call order, with the earlier value first.
    write(QStringLiteral("SOMETHING IS DIFFERENT: %1 vs %2").arg(before).arg(now));
}
inline void sizeDiffers(const QUrl &url, qint64 size, qint64 expected)
{
    // The chained arg calls fill the lowest remaining placeholder each time. For size 900 and
    // expected 1000 the line reads "Size differs: 900 bytes instead of 1000: <url>". The URL goes
    // in last, so nothing in it is substituted.
    write(QStringLiteral("Size differs: %1 bytes instead of %2: %3")
              .arg(size)
              .arg(expected)
              .arg(urlText(url)));
}
inline void catalogueSizeWrong(const QUrl &url, qint64 size, qint64 catalogued)
{
    // The order is the same as in sizeDiffers: the kept size comes first, then the catalogue's
    // figure, then the URL.
    write(QStringLiteral("Catalogue size differs: kept %1 bytes, catalogue says %2: %3")
              .arg(size)
              .arg(catalogued)
              .arg(urlText(url)));
}
inline void fetchingAgain(const QUrl &url)
{
    write(QStringLiteral("Fetching again to confirm the size: %1").arg(urlText(url)));
}
inline void gaveUp(const QUrl &url, bool lackOfSpace)
{
    // An empty QString fills %1 with nothing, which gives "Download failed: <url>". With
    // lackOfSpace the line reads "Download failed for lack of space: <url>".
    write(QStringLiteral("Download failed%1: %2")
              .arg(lackOfSpace ? QStringLiteral(" for lack of space") : QString())
              .arg(urlText(url)));
}
inline void becameInvalid(const QString &error)
{
    // The prefix keeps the session callback's name, so the line can be searched for by that name.
    write(QStringLiteral("didBecomeInvalidWithError: %1").arg(error));
}

} // namespace DownloadLog
