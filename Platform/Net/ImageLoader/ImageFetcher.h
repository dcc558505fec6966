#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <chrono>
#include <memory>

namespace pt {
class NetworkAccess;
class TransferReply;
} // namespace pt

namespace pt::detail {

class BoundedBody;
class ImageLoaderState;

// Lives on the loader's own thread: looks in the disk cache, downloads what is missing
// and decodes it there, then hands the outcome to the waiters of its key.
class ImageFetcher : public QObject
{
public:
    ImageFetcher(std::shared_ptr<ImageLoaderState> state, std::chrono::milliseconds timeout);
    ~ImageFetcher() override;

    void fetch(const QString &key, const QUrl &url, int priority);
    // Stops the download of the key when nobody waits for it any more.
    void dropIfUnwanted(const QString &key);

private:
    struct Download
    {
        TransferReply *reply = nullptr; // child of the network access point
        QUrl url;
        int priority = 0;
        bool abortedByUs = false;
        qint64 maxBodyBytes = 0;
        // Read as it arrives, so that the limit holds while it comes; made with the headers.
        std::shared_ptr<BoundedBody> body;
        bool tooLarge = false;
    };

    void headersArrived(const QString &key);
    void bodyArrived(const QString &key);
    // Stops a download whose answer passes the limit; it then finishes as TooLarge.
    void refuseTooLarge(Download &download);
    void finished(const QString &key);
    // Made on the first download; nullptr when the network cannot be had.
    NetworkAccess *network();

    const std::shared_ptr<ImageLoaderState> m_state;
    const std::chrono::milliseconds m_timeout;
    NetworkAccess *m_network = nullptr; // child of this, made on this thread
    QHash<QString, Download> m_downloads;
};

} // namespace pt::detail
