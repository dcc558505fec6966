#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace pt::test {

// A tiny image server on 127.0.0.1 and a free port:
//   /img/<name>.png   a 4 by 3 PNG whose colour depends on the name
//   /text.png         200 with a body that is not an image
//   anything else     404
// It counts the requests per path.
class ImageServer
{
public:
    ImageServer();
    ~ImageServer();

    QUrl url(const QString &path) const;
    int requests(const QString &path) const;
    static QColor colourFor(const QString &name);
    static QByteArray pngFor(const QString &name);

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex; // guards m_requests; server threads write, the test reads
    std::map<QString, int> m_requests;
};

} // namespace pt::test
