#pragma once

#include "tools/brand-server/ServerTypes.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace pt::brandserver {

// A byte range of a file, both ends included.
struct ByteRange
{
    qint64 first = 0;
    qint64 last = 0;
};

// Reads a single "bytes=a-b", "bytes=a-" or "bytes=-n" against the file size. Nothing for a
// header we do not serve as a range (several ranges, other units, garbage); `unsatisfiable`
// is set when the range lies wholly beyond the file.
std::optional<ByteRange> parseRange(const QByteArray &header, qint64 size, bool *unsatisfiable);

// Files of the media folder under "/media/...": strong ETags, Accept-Ranges, single ranges
// with 206 and If-Range, and the test controls of MediaControls.
class MediaServer
{
public:
    // Waits for the given time unless the server stops first (then answers false).
    using Pause = std::function<bool(std::chrono::milliseconds)>;

    MediaServer(QString dir, Pause pause);

    void setControls(const QString &fileName, const MediaControls &controls);
    void serve(const QString &fileName, const httplib::Request &request,
               httplib::Response &response);

private:
    MediaControls controlsFor(const QString &fileName) const;
    QString resolve(const QString &fileName) const;
    static QByteArray etagFor(const QString &path);

    const QString m_dir;
    const Pause m_pause;
    mutable std::mutex m_mutex; // guards m_controls; server threads and tests
    QHash<QString, MediaControls> m_controls;
};

} // namespace pt::brandserver
