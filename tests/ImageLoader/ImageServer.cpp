/*
 * Serves images and large bodies over local HTTP for image-loader tests, using cpp-httplib. The
 * constructor registers one GET handler that routes by path prefix and counts every request. It
 * then binds to a free loopback port and runs the accept loop on its own thread, which the
 * destructor stops and joins. Large bodies go through content providers that add each written
 * piece to a per-path byte count. Tests read these counts, and the request counts, through the
 * mutex-guarded accessors. pngFor and colourFor are static, so tests can compute the expected
 * image and colour without a request.
 */
#include "ImageLoader/ImageServer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <httplib.h>

namespace pt::test {

ImageServer::ImageServer() : m_server(std::make_unique<httplib::Server>())
{
    // The pattern "/.*" matches every path, so this one handler counts and routes everything, 404s
    // included.
    m_server->Get(R"(/.*)", [this](const httplib::Request &request, httplib::Response &response) {
        const QString path = QString::fromStdString(request.path);
        {
            std::lock_guard lock(m_mutex);
            ++m_requests[path];
        }
        if (path.startsWith(QLatin1String("/img/")) && path.endsWith(QLatin1String(".png"))) {
            // mid(5) drops "/img/" and chopped(4) drops ".png", so "/img/cat.png" renders the PNG
            // for "cat".
            const QByteArray png = pngFor(path.mid(5).chopped(4));
            response.set_content(png.toStdString(), "image/png");
        } else if (path.startsWith(QLatin1String("/announced/")) ||
                   path.startsWith(QLatin1String("/chunked/")) ||
                   path.startsWith(QLatin1String("/padded/"))) {
            serveLarge(path, response);
        } else if (path == QLatin1String("/text.png")) {
            response.set_content("definitely not a picture", "image/png");
        } else {
            response.status = 404;
            response.set_content("not found", "text/plain");
        }
    });
    // Bound and listening before the accept loop starts: early clients wait in the backlog.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() before the accept loop has started would be lost and the join would hang.
    while (!m_server->is_running())
        std::this_thread::yield();
}

ImageServer::~ImageServer()
{
    // stop() makes listen_after_bind() return, which lets the join finish.
    m_server->stop();
    m_thread.join();
}

void ImageServer::serveLarge(const QString &path, httplib::Response &response)
{
    // Section 2 of "/chunked/5000.png" is "5000.png", which gives a total of 5000 once ".png" is
    // chopped; a size that is not a number gives 0.
    const qint64 total = path.section(QLatin1Char('/'), 2).chopped(4).toLongLong();
    // Only padded bodies start with real PNG bytes; the other kinds are zeros throughout.
    const QByteArray head =
        path.startsWith(QLatin1String("/padded/")) ? pngFor(QStringLiteral("padded")) : "";
    // Sent in pieces as the client takes them, so that the server holds no more than one.
    auto piece = [this, path, head, total](qint64 offset, qint64 wanted, httplib::DataSink &sink) {
        // Each piece is the smallest of what was asked, 64 KiB and what is left. For example, a
        // 200000-byte body at offset 131072 gets 65536 bytes.
        QByteArray bytes(qMin<qint64>(wanted, qMin<qint64>(64 * 1024, total - offset)), '\0');
        // The head is copied over the zeros of any piece that overlaps it, so a padded body begins
        // with a decodable PNG.
        if (offset < head.size())
            bytes.replace(0, qMin(head.size() - offset, qint64(bytes.size())),
                          head.mid(offset, bytes.size()));
        // A failed write ends the provider, and the piece is not counted in m_sent.
        if (!sink.write(bytes.constData(), size_t(bytes.size())))
            return false;
        std::lock_guard lock(m_mutex);
        m_sent[path] += bytes.size();
        return true;
    };
    if (path.startsWith(QLatin1String("/chunked/"))) {
        response.set_chunked_content_provider(
            "image/png", [piece, total](size_t offset, httplib::DataSink &sink) {
                // The chunked body has no announced length, so the end is signalled with done()
                // once offset reaches total.
                if (qint64(offset) >= total) {
                    sink.done();
                    return true;
                }
                return piece(qint64(offset), total - qint64(offset), sink);
            });
        return;
    }
    // The announced length is total, and httplib calls the provider for the remaining range until
    // it has all been written.
    response.set_content_provider(size_t(total), "image/png",
                                  [piece](size_t offset, size_t length, httplib::DataSink &sink) {
                                      return piece(qint64(offset), qint64(length), sink);
                                  });
}

qint64 ImageServer::bytesSent(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sent.find(path);
    return it == m_sent.end() ? 0 : it->second;
}

QUrl ImageServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

int ImageServer::requests(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_requests.find(path);
    return it == m_requests.end() ? 0 : it->second;
}

QColor ImageServer::colourFor(const QString &name)
{
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // The first three bytes of the name's MD5 become red, green and blue, so a name always maps to
    // the same colour.
    return QColor(quint8(hash[0]), quint8(hash[1]), quint8(hash[2]));
}

QByteArray ImageServer::pngFor(const QString &name)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colourFor(name));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded straight into the returned array through a QBuffer.
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace pt::test
