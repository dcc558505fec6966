#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace pt {

// Where a cancelled download stopped: the partial file (a name inside the sessions' partial
// folder, never a path) and the validator the server gave for it, so that the next request can
// ask for the rest with Range and If-Range.
struct ResumeData
{
    QUrl url;
    QString partialFile;
    qint64 bytesReceived = 0;
    qint64 expectedTotal = -1;
    QByteArray validator; // a strong ETag or a Last-Modified date

    QByteArray encode() const;
    // Nothing for data we did not write: not JSON, no http(s) URL, or a partial file name that
    // could reach outside the partial folder.
    static std::optional<ResumeData> decode(const QByteArray &data);

    static bool isSafePartialName(const QString &name);
};

} // namespace pt
