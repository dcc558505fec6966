/*
 * Serves files of the media folder over HTTP with content-hash ETags and single byte ranges. Tests
 * can script faults per file: error statuses, throttling, cut connections, wrong lengths and
 * ignored ranges. serve resolves the name inside the folder, takes a copy of the file's controls
 * and settles status and headers. It then hands a shared Transfer to an httplib content provider,
 * whose calls run writeNext to write one slice each and advance the Transfer's count.
 */
#include "tools/brand-server/MediaServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <httplib.h>
#include <memory>

namespace pt::brandserver {

namespace {

std::string contentTypeFor(const QString &path)
{
    static const QHash<QString, std::string> types{
        {QStringLiteral("mp3"), "audio/mpeg"},  {QStringLiteral("m4a"), "audio/mp4"},
        {QStringLiteral("wav"), "audio/wav"},   {QStringLiteral("mp4"), "video/mp4"},
        {QStringLiteral("jpg"), "image/jpeg"},  {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("png"), "image/png"},   {QStringLiteral("json"), "application/json"},
        {QStringLiteral("webm"), "video/webm"},
    };
    return types.value(QFileInfo(path).suffix().toLower(), "application/octet-stream");
}

// The state of one response body as it is written, shared by the provider's calls.
struct Transfer
{
    std::unique_ptr<QFile> file;
    // The next read is always at start + sent, and length is the body's byte count.
    qint64 start = 0;
    qint64 length = 0;
    qint64 sent = 0;
    MediaControls controls;
};

// Writes the next slice of the body; false closes the connection.
bool writeNext(Transfer &transfer, httplib::DataSink &sink, const MediaServer::Pause &pause)
{
    const qint64 remaining = transfer.length - transfer.sent;
    if (remaining <= 0)
        return true;
    // Unthrottled slices are 64 KiB. With a rate, a slice is the bytes per 50 ms tick, at least
    // one byte: 20000 bytes per second gives 1000-byte slices with a 50 ms pause after each.
    qint64 chunk = 64 * 1024;
    constexpr auto tick = std::chrono::milliseconds(50);
    if (transfer.controls.bytesPerSecond > 0)
        chunk = std::max<qint64>(1, transfer.controls.bytesPerSecond * tick.count() / 1000);
    // A cut caps the total at cutAfterBytes. Once sent reaches the cap the slice is zero and the
    // connection drops; with cutAfterBytes 0 nothing is sent at all.
    if (transfer.controls.cutAfterBytes >= 0)
        chunk = std::min(chunk, transfer.controls.cutAfterBytes - transfer.sent);
    chunk = std::min(chunk, remaining);
    if (chunk <= 0)
        return false; // the scripted cut
    if (!transfer.file->seek(transfer.start + transfer.sent))
        return false;
    const QByteArray data = transfer.file->read(chunk);
    // An empty read, such as from a file shortened since its size was taken, ends the connection
    // instead of returning without progress.
    if (data.isEmpty() || !sink.write(data.constData(), size_t(data.size())))
        return false;
    transfer.sent += data.size();
    if (transfer.controls.bytesPerSecond > 0 && !pause(tick))
        return false;
    return true;
}

} // namespace

// With size 1000: "bytes=-200" gives 800-999, "bytes=-5000" gives 0-999 and "bytes=900-2000" gives
// 900-999. "bytes=1000-" is unsatisfiable, and "bytes=5-3" gives nothing, so the whole file is
// served.
std::optional<ByteRange> parseRange(const QByteArray &header, qint64 size, bool *unsatisfiable)
{
    *unsatisfiable = false;
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || value.contains(','))
        return std::nullopt;
    const QByteArray rangeSet = value.mid(6).trimmed();
    const qsizetype dash = rangeSet.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray from = rangeSet.left(dash).trimmed();
    const QByteArray to = rangeSet.mid(dash + 1).trimmed();
    bool okFrom = true, okTo = true;
    if (from.isEmpty()) { // the last n bytes
        const qint64 n = to.toLongLong(&okTo);
        if (!okTo || n < 0)
            return std::nullopt;
        if (n == 0 || size == 0) {
            *unsatisfiable = true;
            return std::nullopt;
        }
        return ByteRange{std::max<qint64>(0, size - n), size - 1};
    }
    const qint64 first = from.toLongLong(&okFrom);
    const qint64 last = to.isEmpty() ? size - 1 : to.toLongLong(&okTo);
    if (!okFrom || !okTo || first < 0)
        return std::nullopt;
    if (first >= size) {
        *unsatisfiable = true;
        return std::nullopt;
    }
    if (last < first)
        return std::nullopt;
    return ByteRange{first, std::min(last, size - 1)};
}

MediaServer::MediaServer(QString dir, Pause pause)
    : m_dir(std::move(dir)), m_pause(std::move(pause))
{
}

void MediaServer::setControls(const QString &fileName, const MediaControls &controls)
{
    std::lock_guard lock(m_mutex);
    m_controls.insert(fileName, controls);
}

MediaControls MediaServer::controlsFor(const QString &fileName) const
{
    std::lock_guard lock(m_mutex);
    // Falls back to the controls stored under the empty name, which act as a default for every
    // file, and then to default-constructed controls.
    return m_controls.value(fileName, m_controls.value(QString()));
}

QString MediaServer::resolve(const QString &fileName) const
{
    // The name comes from the request: only files that really lie inside the media folder
    // are served, whatever "..", links or encoded separators the path holds.
    const QString root = QFileInfo(m_dir).canonicalFilePath();
    // canonicalFilePath follows links and is empty for a path that does not exist.
    const QString candidate = QFileInfo(QDir(root).filePath(fileName)).canonicalFilePath();
    // Requiring root plus '/' rejects both the folder itself and a sibling that merely shares the
    // prefix, such as "media2"; isFile rejects directories.
    if (root.isEmpty() || candidate.isEmpty() || !candidate.startsWith(root + QLatin1Char('/')) ||
        !QFileInfo(candidate).isFile())
        return {};
    return candidate;
}

QByteArray MediaServer::etagFor(const QString &path)
{
    // Hashed on every request: a cache keyed by size and time stamp misses rewrites within
    // the time stamp's resolution, and tests rewrite files that fast.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    // The first 32 hex digits of the SHA-256, quoted; If-Range is later compared against exactly
    // this quoted form.
    return '"' + hash.result().toHex().left(32) + '"';
}

void MediaServer::serve(const QString &fileName, const httplib::Request &request,
                        httplib::Response &response)
{
    const MediaControls controls = controlsFor(fileName);
    const QString path = resolve(fileName);
    if (path.isEmpty()) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    if (controls.errorStatus > 0) {
        response.status = controls.errorStatus;
        response.set_content("scripted error", "text/plain");
        return;
    }

    // Shared because the provider lambdas are stored in the response and run after serve returns;
    // those lambdas alone keep the file open.
    auto transfer = std::make_shared<Transfer>();
    transfer->file = std::make_unique<QFile>(path);
    if (!transfer->file->open(QIODevice::ReadOnly)) {
        response.status = 500;
        response.set_content("unreadable", "text/plain");
        return;
    }
    const qint64 size = transfer->file->size();
    const QByteArray etag = etagFor(path);
    response.set_header("ETag", etag.toStdString());
    // ignoreRange hides range support and also skips the Range header below, so such files always
    // answer 200 with the whole body.
    if (!controls.ignoreRange)
        response.set_header("Accept-Ranges", "bytes");

    std::optional<ByteRange> range;
    const std::string rangeHeader = request.get_header_value("Range");
    if (!rangeHeader.empty() && !controls.ignoreRange) {
        bool unsatisfiable = false;
        range = parseRange(QByteArray::fromStdString(rangeHeader), size, &unsatisfiable);
        if (unsatisfiable) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        // A validator that no longer matches means the client's partial copy is stale:
        // it gets the whole new file instead of a piece that would not fit.
        const std::string ifRange = request.get_header_value("If-Range");
        // The comparison is byte-exact with the quoted ETag, so an If-Range holding a date or a
        // weak tag never matches, and the whole file is sent.
        if (!ifRange.empty() && QByteArray::fromStdString(ifRange) != etag &&
            !controls.rangeIgnoresValidator)
            range.reset();
    }

    transfer->start = range ? range->first : 0;
    transfer->length = range ? range->last - range->first + 1 : size;
    transfer->controls = controls;
    response.status = range ? 206 : 200;
    // rangeTotalShortBy makes the stated total smaller than the real size; at zero the stated
    // total is the true size.
    if (range) {
        response.set_header("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                 std::to_string(range->last) + "/" +
                                                 std::to_string(size - controls.rangeTotalShortBy));
    }

    const std::string type = contentTypeFor(path);
    const Pause pause = m_pause;
    // Without a length the body is chunked, and the provider ends it itself once sent reaches
    // length.
    if (controls.omitContentLength) {
        response.set_chunked_content_provider(type,
                                              [transfer, pause](size_t, httplib::DataSink &sink) {
                                                  if (!writeNext(*transfer, sink, pause))
                                                      return false;
                                                  if (transfer->sent >= transfer->length)
                                                      sink.done();
                                                  return true;
                                              });
    } else if (controls.lengthShortBy > 0) {
        // The whole body follows a length that ends early; the connection closes after it,
        // so the surplus cannot be read as the start of another response.
        response.set_header("Connection", "close");
        // A 1000-byte body with lengthShortBy 100 declares 900 bytes, yet the loop writes all 1000
        // in a single call.
        response.set_content_provider(
            size_t(std::max<qint64>(0, transfer->length - controls.lengthShortBy)), type,
            [transfer, pause](size_t, size_t, httplib::DataSink &sink) {
                while (transfer->sent < transfer->length) {
                    if (!writeNext(*transfer, sink, pause))
                        return false;
                }
                return true;
            });
    } else {
        // Each call writes one slice, tracking progress in the Transfer rather than in the offset
        // httplib passes.
        response.set_content_provider(size_t(transfer->length), type,
                                      [transfer, pause](size_t, size_t, httplib::DataSink &sink) {
                                          return writeNext(*transfer, sink, pause);
                                      });
    }
}

} // namespace pt::brandserver
