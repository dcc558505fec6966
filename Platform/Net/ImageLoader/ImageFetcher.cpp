/*
 * Downloads images for cache keys that have waiters, one transfer per key, after trying the memory
 * and disk caches. fetch() starts a transfer and files it in m_downloads by key. The reply's
 * header, data and finish signals then reach headersArrived, bodyArrived and finished, and each of
 * them looks the key up again. Bodies go into a BoundedBody, so an answer past the bound is
 * aborted early and ends as TooLarge. finished() is where a download leaves the table: its job is
 * completed through the shared state, or the download is started again when it was aborted here
 * and a waiter has come since.
 */
#include "Platform/Net/ImageLoader/ImageFetcher.h"

#include "Platform/Core/NetworkAccess.h"
#include "Platform/Net/BoundedBody.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Platform/Net/ImageLoader/ImageLoaderLog.h"
#include "Platform/Net/ImageLoader/ImageLoaderState.h"

namespace pt::detail {

namespace {

// Maps the numeric priority onto three transfer levels around ImagePriority::Normal; e.g. any
// value below Normal becomes Low.
TransferRequest::Priority requestPriority(int priority)
{
    if (priority < ImagePriority::Normal)
        return TransferRequest::Priority::Low;
    if (priority > ImagePriority::Normal)
        return TransferRequest::Priority::High;
    return TransferRequest::Priority::Normal;
}

Error tooLargeError(qint64 maxBodyBytes)
{
    return Error{QString::fromLatin1(ImageLoader::kErrorDomain), ImageLoader::TooLarge,
                 QStringLiteral("The image is larger than %1 bytes").arg(maxBodyBytes)};
}

// For logs: the query of a signed URL is a secret.
QString loggable(const QUrl &url)
{
    // Drops the query, user info and fragment, so only scheme, host, port and path reach the log.
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

} // namespace

ImageFetcher::ImageFetcher(std::shared_ptr<ImageLoaderState> state,
                           std::chrono::milliseconds timeout)
    : m_state(std::move(state)), m_timeout(timeout)
{
}

ImageFetcher::~ImageFetcher()
{
    // The loader is going away: nobody waits for these any more.
    for (const Download &download : std::as_const(m_downloads)) {
        // Disconnected before the abort, so the finished signal an abort may emit cannot reach
        // finished() while this object is being destroyed.
        QObject::disconnect(download.reply, nullptr, this, nullptr);
        download.reply->abort();
    }
}

NetworkAccess *ImageFetcher::network()
{
    // Created on first use and kept; when no network module exists it stays null and the next call
    // tries again.
    if (!m_network) {
        if (const NetworkModule *module = networkModule())
            m_network = module->makeNetworkAccess(this);
    }
    return m_network;
}

void ImageFetcher::fetch(const QString &key, const QUrl &url, int priority)
{
    // A key with no waiters needs no work, and a key already in the table is already being
    // fetched, so nothing is started twice.
    if (!m_state->hasWaiters(key) || m_downloads.contains(key))
        return; // cancelled meanwhile, or already downloading for the same waiters
    if (const auto image = m_state->memory.find(key)) {
        m_state->finishJob(key, *image, false, std::nullopt);
        return;
    }
    // A disk hit is also put into memory, so the next request for the key is served from there.
    if (const auto image = m_state->disk.read(key)) {
        m_state->memory.insert(key, *image);
        m_state->finishJob(key, *image, false, std::nullopt);
        return;
    }

    NetworkAccess *access = network();
    if (!access) {
        m_state->finishJob(key, {}, true,
                           Error{QStringLiteral("network"), int(TransferError::Unknown),
                                 QStringLiteral("The image could not be downloaded")});
        return;
    }
    TransferRequest request;
    request.url = url;
    // Never from https down to http.
    request.redirects = TransferRequest::Redirects::NoLessSafe;
    request.priority = requestPriority(priority);
    request.transferTimeoutMs = int(m_timeout.count());
    TransferReply *reply = access->send(request);
    // The network layer reads ahead only this far before the body is taken out.
    reply->setReadBufferSize(kBoundedReadAheadBytes);
    // The bound is read from the shared state now and stored with the download, so a later change
    // to it does not affect this transfer.
    m_downloads.insert(key, Download{reply, url, priority, false, m_state->maxBodyBytes()});
    // Each handler captures the key, not the Download, because the entry can be taken out of the
    // table; the handlers look it up again each time.
    QObject::connect(reply, &TransferReply::metaDataChanged, this,
                     [this, key] { headersArrived(key); });
    QObject::connect(reply, &TransferReply::readyRead, this, [this, key] { bodyArrived(key); });
    QObject::connect(reply, &TransferReply::finished, this, [this, key] { finished(key); });
}

void ImageFetcher::headersArrived(const QString &key)
{
    const auto download = m_downloads.find(key);
    // After a refusal the reply is being aborted, so its later signals are ignored.
    if (download == m_downloads.end() || download->tooLarge)
        return;
    if (!announcedLengthFits(*download->reply, download->maxBodyBytes))
        refuseTooLarge(*download);
}

void ImageFetcher::bodyArrived(const QString &key)
{
    const auto download = m_downloads.find(key);
    if (download == m_downloads.end() || download->tooLarge)
        return;
    // Created on the first data, so a download refused at its headers never maps any memory.
    if (!download->body)
        download->body = std::make_shared<BoundedBody>(download->maxBodyBytes);
    if (!drainInto(*download->reply, *download->body))
        refuseTooLarge(*download);
}

void ImageFetcher::refuseTooLarge(Download &download)
{
    // The flag is set before the abort so that finished() reports TooLarge, and the body's memory
    // is handed back at once rather than when the entry is taken.
    download.tooLarge = true;
    download.body.reset();
    // Aborting may finish the reply at once, which takes the download out of the table: the
    // reference is not used after this.
    download.reply->abort();
}

void ImageFetcher::dropIfUnwanted(const QString &key)
{
    const auto download = m_downloads.find(key);
    if (download == m_downloads.end() || m_state->hasWaiters(key))
        return;
    // Marked so that finished() starts a new download or drops it instead of failing the job.
    download->abortedByUs = true;
    download->reply->abort();
}

void ImageFetcher::finished(const QString &key)
{
    // Taken out of the table first, so a fetch() below for the same key is not stopped by the
    // contains check.
    const Download download = m_downloads.take(key);
    TransferReply *reply = download.reply;
    // deleteLater rather than delete, because this runs from the reply's own finished signal.
    reply->deleteLater();

    if (download.abortedByUs) {
        // A new waiter may have come between the abort and now: it gets a fresh download.
        if (m_state->hasWaiters(key))
            fetch(key, download.url, download.priority);
        return;
    }
    if (download.tooLarge) {
        qCDebug(lcImage) << "Image answer past" << download.maxBodyBytes
                         << "bytes refused:" << loggable(download.url);
        m_state->finishJob(key, {}, true, tooLargeError(download.maxBodyBytes));
        return;
    }

    // A reply with no status counts as 0, which passes the status check; only a transport error or
    // a status of 400 or more fails here.
    const int status = reply->httpStatus().value_or(0);
    if (reply->error() != TransferError::None || status >= 400) {
        // Reply error texts quote the whole URL; the error names the failure only.
        const Error error = status >= 400
                                ? Error{QStringLiteral("http"), status,
                                        QStringLiteral("The server answered %1").arg(status)}
                                : Error{QStringLiteral("network"), int(reply->error()),
                                        QStringLiteral("The image could not be downloaded")};
        qCDebug(lcImage) << "Image download failed:" << loggable(download.url) << error.toString();
        m_state->finishJob(key, {}, true, error);
        return;
    }

    // What is left after the last readyRead.
    auto body =
        download.body ? download.body : std::make_shared<BoundedBody>(download.maxBodyBytes);
    // The last drain can still pass the bound; there is nothing left to abort, so the job fails as
    // TooLarge directly.
    if (!drainInto(*reply, *body)) {
        m_state->finishJob(key, {}, true, tooLargeError(download.maxBodyBytes));
        return;
    }
    const QByteArray encoded = body->view();
    QImage image;
    if (!image.loadFromData(encoded)) {
        qCDebug(lcImage) << "Not an image:" << loggable(download.url);
        m_state->finishJob(key, {}, true,
                           Error{QString::fromLatin1(ImageLoader::kErrorDomain),
                                 ImageLoader::NotAnImage,
                                 QStringLiteral("The download is not an image")});
        return;
    }
    // The encoded bytes are cached as they came; a failed disk write does not fail the job, and
    // the image still goes to memory and the waiters.
    m_state->disk.write(key, encoded);
    m_state->memory.insert(key, image);
    m_state->finishJob(key, image, true, std::nullopt);
}

} // namespace pt::detail
