#include "Services/Playlist/DownloadBridge.h"

#include <atomic>

namespace {

// The installed download service; set at start-up and by tests, read from any thread.
std::atomic<PlaylistDownloads *> g_installed{nullptr};

QString textOrNull(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("(null)") : text;
}

// Log lines never carry a URL's query or user info: track URLs may be signed.
QString loggableText(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                        QUrl::FullyEncoded);
}

} // namespace

QString DownloadProgress::description() const
{
    return QStringLiteral("<DownloadProgress: self.identifier=%1, self.url=%2, "
                          "self.downloadProgress=%3, self.expectedFileSizeBytes=%4, "
                          "self.receivedFileSizeBytes=%5>")
        .arg(textOrNull(identifier), textOrNull(loggableText(url)))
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
