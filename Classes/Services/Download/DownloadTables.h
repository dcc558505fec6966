#pragma once

#include "Services/Download/Download.h"
#include "Services/Playlist/DownloadBridge.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <mutex>
#include <optional>

// The download service's two tables, by file name: the downloads of this run (and the rows
// loaded at start) and one progress entry per download. The main thread and the four sessions'
// delegate queues use them at once, so every access goes through the one lock here.
class DownloadTables
{
public:
    void insertDownload(const DownloadPtr &download);
    void insertProgress(const DownloadProgress &progress);
    // Nothing for an unknown name, and nothing for a failed download unless includeFailed.
    DownloadPtr download(const QString &identifier, bool includeFailed) const;
    void removeDownload(const QString &identifier);
    void removeAllDownloads();
    QList<DownloadPtr> allDownloads() const;
    // Downloads, failed ones included, whose session is one of the names.
    int countInSessions(const QStringList &sessionNames) const;

    std::optional<DownloadProgress> progress(const QString &identifier) const;
    // The sums over the names, in 32-bit float for the fraction, which is 1 only once every
    // byte is in. Unknown names add nothing. An entry whose total is not known yet (a response
    // without a length) keeps the fraction below 1; it adds its bytes against the catalogue's
    // size of the download (or the bytes themselves, when they are more), and nothing when the
    // catalogue has no size either.
    DownloadProgress sumOfProgress(const QStringList &identifiers) const;
    // The file is in place: the entry counts as complete from now on, its total being the
    // bytes received when the server never said.
    void recordFinished(const QString &identifier);
    // The body was refused: the entry goes back to nothing of the expected size.
    void recordRefused(const QString &identifier, qint64 expectedBytes);

    // The download failed for good: nothing runs for it any more. It leaves the downloads (so
    // its playlist is no longer in progress, a quit does not wait on it and a new request
    // starts it again) and is kept among the failures, its progress back at nothing.
    void recordGaveUp(const DownloadPtr &download, bool lackOfSpace);
    // The failed record under the name, taken out of the failures (a new request reuses it:
    // its row may be stored); nothing when the download has not failed for good.
    DownloadPtr takeGivenUp(const QString &identifier);
    // Of the names, the failures nobody was told of yet; they count as told from now on.
    DownloadFailures takeUnannouncedFailures(const QStringList &identifiers);

    // A task reported bytes written. Creates the entry when missing (under entryKey, with the
    // download's identifier and URL when there is one). Answers the expected size it replaced
    // when that differed and was not 0.
    std::optional<qint64> recordWrite(const QString &entryKey, const DownloadPtr &download,
                                      qint64 totalWritten, qint64 totalExpected);
    // A task resumed at an offset. Changes only an existing entry; same answer as recordWrite.
    std::optional<qint64> recordResume(const QString &identifier, qint64 offset,
                                       qint64 expectedTotal);

private:
    // received / expected within 0..1, and below 1 while a byte is missing (a 32-bit float
    // rounds a large sum one byte short up to 1). 0 while nothing is expected.
    static float fraction(qint64 received, qint64 expected);
    static std::optional<qint64> apply(DownloadProgress &entry, qint64 received, qint64 expected);

    struct GivenUp
    {
        DownloadPtr download;
        bool lackOfSpace = false;
        bool announced = false;
    };

    mutable std::mutex m_mutex; // guards the tables; the main thread and the delegate queues
    QHash<QString, DownloadPtr> m_downloads;
    QHash<QString, DownloadProgress> m_progress;
    QHash<QString, GivenUp> m_givenUp;
};
