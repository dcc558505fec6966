#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

// What the playlists ask of the download service, and the values that cross between them.
// The download service implements PlaylistDownloads and installs itself at start-up; the
// playlist service only ever talks to the installed instance.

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

    // The text form used in log lines: "<DownloadProgress: self.identifier=..., ...>"; the
    // URL appears without its query.
    QString description() const;

    friend bool operator==(const DownloadProgress &, const DownloadProgress &) = default;
};

// Downloads that failed for good (nothing runs for them until they are asked for again).
struct DownloadFailures
{
    int count = 0;
    bool lackOfSpace = false; // at least one failed because the disk is full
};

class PlaylistDownloads
{
public:
    virtual ~PlaylistDownloads() = default;

    // Starts a download for each request whose URL has neither a download nor a file yet.
    virtual void beginDownloadingFilesForRequests(const QList<DownloadRequest> &requests) = 0;
    // True when the file of at least one URL is missing; false for an empty list.
    virtual bool isDownloadRequiredForURLs(const QList<QUrl> &urls) = 0;
    // The number of downloads held for the URLs (a failed one counts when includeFailed).
    virtual qsizetype downloadCountForURLs(const QList<QUrl> &urls, bool includeFailed) = 0;
    // The sums over the URLs; a URL without a progress entry adds nothing.
    virtual DownloadProgress progressForURLs(const QList<QUrl> &urls) = 0;
    // Whether the downloaded file of the URL is in place; false for an empty URL.
    virtual bool downloadFileExistsForURL(const QUrl &url) = 0;
    // Where the URL's downloaded file lies (or will lie) on disk.
    virtual QString localPathForURL(const QUrl &url) = 0;
    // The member's automatic music download option.
    virtual bool autoDownloadMusic() = 0;
    // Of the URLs' downloads, those that failed for good and that the member has not been
    // told of; asking counts them as told.
    virtual DownloadFailures takeUnannouncedFailures(const QList<QUrl> &urls)
    {
        Q_UNUSED(urls);
        return {};
    }

    // The instance the application uses; nothing until the download service installs itself.
    // The installed object must outlive its installation (install nullptr to remove it).
    static void install(PlaylistDownloads *downloads);
    static PlaylistDownloads *installed();
};
