#pragma once

// Stand-in for the playlist side's bridge header and track-URL text, with the same names, until
// that code lands on this branch; then this file and its .cpp go away.

#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

// One track file to fetch. A request always carries a URL.
struct DownloadRequest
{
    QUrl url;
    quint64 expectedBytes = 0;

    friend bool operator==(const DownloadRequest &, const DownloadRequest &) = default;
};

// How far one download, or the sum over several (identifier and url empty), has come.
struct DownloadProgress
{
    QString identifier; // the download's file name
    QUrl url;
    float downloadProgress = 0; // received / expected, 0 to 1; 0 while nothing is expected
    qint64 expectedFileSizeBytes = 0;
    qint64 receivedFileSizeBytes = 0;

    // The text form used in log lines; the URL appears without its query.
    QString description() const;

    friend bool operator==(const DownloadProgress &, const DownloadProgress &) = default;
};

class PlaylistDownloads
{
public:
    virtual ~PlaylistDownloads() = default;

    virtual void beginDownloadingFilesForRequests(const QList<DownloadRequest> &requests) = 0;
    virtual bool isDownloadRequiredForURLs(const QList<QUrl> &urls) = 0;
    virtual qsizetype downloadCountForURLs(const QList<QUrl> &urls, bool includeFailed) = 0;
    virtual DownloadProgress progressForURLs(const QList<QUrl> &urls) = 0;
    virtual bool downloadFileExistsForURL(const QUrl &url) = 0;
    virtual QString localPathForURL(const QUrl &url) = 0;
    virtual bool autoDownloadMusic() = 0;

    static void install(PlaylistDownloads *downloads);
    static PlaylistDownloads *installed();
};

namespace TrackURL {
// The URL's absolute, fully percent-encoded text; empty for an empty or invalid URL.
QString canonicalText(const QUrl &url);
QUrl urlFromText(const QString &text);
} // namespace TrackURL
