/*
 * Keeps one process-wide PlaylistDownloads pointer, gives DownloadProgress its log text and
 * converts track URLs to and from text.
 */
#include "Services/Download/DownloadBridgeStandIn.h"

#include <atomic>

namespace {

// The atomic only makes storing and reading the pointer race-free. Nothing here deletes the object
// or checks that it still lives.
std::atomic<PlaylistDownloads *> g_installed{nullptr}; // set at start-up, read anywhere

QString textOrNull(const QString &text)
{
    // Marks empty fields visibly in log lines instead of leaving a blank.
    return text.isEmpty() ? QStringLiteral("(null)") : text;
}

} // namespace

QString DownloadProgress::description() const
{
    // Query, fragment and user info are dropped before logging, so tokens or credentials in a
    // track URL stay out of the line.
    const QString urlText = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment |
                                         QUrl::RemoveUserInfo | QUrl::FullyEncoded);
    // Progress prints with six decimals, so 0.5 becomes "0.500000".
    return QStringLiteral("<DownloadProgress: self.identifier=%1, self.url=%2, "
                          "self.downloadProgress=%3, self.expectedFileSizeBytes=%4, "
                          "self.receivedFileSizeBytes=%5>")
        .arg(textOrNull(identifier), textOrNull(urlText))
        .arg(double(downloadProgress), 0, 'f', 6)
        .arg(expectedFileSizeBytes)
        .arg(receivedFileSizeBytes);
}

void PlaylistDownloads::install(PlaylistDownloads *downloads)
{
    g_installed.store(downloads);
}

PlaylistDownloads *PlaylistDownloads::installed()
{
    return g_installed.load();
}

namespace TrackURL {

QString canonicalText(const QUrl &url)
{
    // Every empty or invalid URL gives the same empty text, so comparisons treat all such URLs as
    // equal.
    if (url.isEmpty() || !url.isValid())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

QUrl urlFromText(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Empty text gives an empty URL. Otherwise tolerant parsing accepts text that is not strictly
    // encoded.
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace TrackURL
