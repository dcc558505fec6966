#include "Platform/Net/ImageLoader/ImageFetcher.h"

#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Platform/Net/ImageLoader/ImageLoaderLog.h"
#include "Platform/Net/ImageLoader/ImageLoaderState.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pt::detail {

namespace {

QNetworkRequest::Priority requestPriority(int priority)
{
    if (priority < ImagePriority::Normal)
        return QNetworkRequest::LowPriority;
    if (priority > ImagePriority::Normal)
        return QNetworkRequest::HighPriority;
    return QNetworkRequest::NormalPriority;
}

// For logs: the query of a signed URL is a secret.
QString loggable(const QUrl &url)
{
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
        QObject::disconnect(download.reply, nullptr, this, nullptr);
        download.reply->abort();
    }
}

QNetworkAccessManager &ImageFetcher::network()
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // Never from https down to http.
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *m_network;
}

void ImageFetcher::fetch(const QString &key, const QUrl &url, int priority)
{
    if (!m_state->hasWaiters(key) || m_downloads.contains(key))
        return; // cancelled meanwhile, or already downloading for the same waiters
    if (const auto image = m_state->memory.find(key)) {
        m_state->finishJob(key, *image, false, std::nullopt);
        return;
    }
    if (const auto image = m_state->disk.read(key)) {
        m_state->memory.insert(key, *image);
        m_state->finishJob(key, *image, false, std::nullopt);
        return;
    }

    QNetworkRequest request(url);
    request.setPriority(requestPriority(priority));
    request.setTransferTimeout(int(m_timeout.count()));
    QNetworkReply *reply = network().get(request);
    m_downloads.insert(key, Download{reply, url, priority, false});
    QObject::connect(reply, &QNetworkReply::finished, this, [this, key] { finished(key); });
}

void ImageFetcher::dropIfUnwanted(const QString &key)
{
    const auto download = m_downloads.find(key);
    if (download == m_downloads.end() || m_state->hasWaiters(key))
        return;
    download->abortedByUs = true;
    download->reply->abort();
}

void ImageFetcher::finished(const QString &key)
{
    const Download download = m_downloads.take(key);
    QNetworkReply *reply = download.reply;
    reply->deleteLater();

    if (download.abortedByUs) {
        // A new waiter may have come between the abort and now: it gets a fresh download.
        if (m_state->hasWaiters(key))
            fetch(key, download.url, download.priority);
        return;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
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

    const QByteArray encoded = reply->readAll();
    QImage image;
    if (!image.loadFromData(encoded)) {
        qCDebug(lcImage) << "Not an image:" << loggable(download.url);
        m_state->finishJob(key, {}, true,
                           Error{QString::fromLatin1(ImageLoader::kErrorDomain),
                                 ImageLoader::NotAnImage,
                                 QStringLiteral("The download is not an image")});
        return;
    }
    m_state->disk.write(key, encoded);
    m_state->memory.insert(key, image);
    m_state->finishJob(key, image, true, std::nullopt);
}

} // namespace pt::detail
