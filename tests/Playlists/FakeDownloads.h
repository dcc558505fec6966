/*
 * Stands in for the playlists' download service. The test sets which files exist, which downloads
 * are held and how far each has got, keyed by canonical URL text, and the queries answer from
 * those. The three list queries also store their URLs in askedURLs, and each begun batch is
 * appended to begun. A test can then check what the playlists asked for without any real download.
 */
#pragma once

#include "Services/Playlist/DownloadBridge.h"
#include "Services/Playlist/TrackURL.h"

#include <QHash>
#include <QSet>

// The download service as the playlists see it, with files, held downloads and progress set
// by the test, and every call recorded.
class FakeDownloads final : public PlaylistDownloads
{
public:
    void beginDownloadingFilesForRequests(const QList<DownloadRequest> &requests) override
    {
        begun.append(requests);
    }
    // Answers true as soon as any URL lacks a present file. An empty list gives false.
    bool isDownloadRequiredForURLs(const QList<QUrl> &urls) override
    {
        askedURLs = urls;
        for (const QUrl &url : urls) {
            if (!presentFiles.contains(TrackURL::canonicalText(url)))
                return true;
        }
        return false;
    }
    // Counts URLs with a held download. Failed ones, with value true, count only when
    // includeFailed is set. A URL listed twice counts twice.
    qsizetype downloadCountForURLs(const QList<QUrl> &urls, bool includeFailed) override
    {
        askedURLs = urls;
        qsizetype count = 0;
        for (const QUrl &url : urls) {
            const auto held = heldDownloads.constFind(TrackURL::canonicalText(url));
            if (held != heldDownloads.constEnd() && (includeFailed || !held.value()))
                ++count;
        }
        return count;
    }
    // Unknown URLs add zeros. The fraction is set only when some size is expected, so 50 of 200
    // bytes gives 0.25, and otherwise it keeps DownloadProgress's default.
    DownloadProgress progressForURLs(const QList<QUrl> &urls) override
    {
        askedURLs = urls;
        DownloadProgress sum;
        for (const QUrl &url : urls) {
            const DownloadProgress one = progress.value(TrackURL::canonicalText(url));
            sum.expectedFileSizeBytes += one.expectedFileSizeBytes;
            sum.receivedFileSizeBytes += one.receivedFileSizeBytes;
        }
        if (sum.expectedFileSizeBytes > 0)
            sum.downloadProgress =
                float(sum.receivedFileSizeBytes) / float(sum.expectedFileSizeBytes);
        return sum;
    }
    bool downloadFileExistsForURL(const QUrl &url) override
    {
        return presentFiles.contains(TrackURL::canonicalText(url));
    }
    // Builds the path from the URL text whether or not a file is present.
    QString localPathForURL(const QUrl &url) override
    {
        return QStringLiteral("/downloads/") + TrackURL::canonicalText(url);
    }
    bool autoDownloadMusic() override { return autoDownload; }

    // Set by the test, by canonical URL text.
    QSet<QString> presentFiles;
    QHash<QString, bool> heldDownloads; // value: the download failed
    QHash<QString, DownloadProgress> progress;
    bool autoDownload = false;

    // Recorded calls.
    QList<QList<DownloadRequest>> begun;
    QList<QUrl> askedURLs;
};
