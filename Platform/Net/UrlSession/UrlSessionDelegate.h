#pragma once

#include "Platform/Core/Error.h"

#include <QString>
#include <memory>
#include <optional>

namespace pt {

class UrlSession;
class UrlSessionTask;
using UrlSessionTaskPtr = std::shared_ptr<UrlSessionTask>;

// What a session tells its delegate. Every call arrives on the session's serial delegate
// queue, in the order the events happened; for one task: didResumeAtOffset (tasks made from
// resume data), didWriteData..., then didFinishDownloadingToFile (success only) and last
// didCompleteWithError.
class UrlSessionDelegate
{
public:
    virtual ~UrlSessionDelegate() = default;

    // totalBytesExpectedToWrite is -1 when the server sent no length.
    virtual void didWriteData(UrlSession &, const UrlSessionTaskPtr &, qint64 bytesWritten,
                              qint64 totalBytesWritten, qint64 totalBytesExpectedToWrite)
    {
        Q_UNUSED(bytesWritten);
        Q_UNUSED(totalBytesWritten);
        Q_UNUSED(totalBytesExpectedToWrite);
    }
    virtual void didResumeAtOffset(UrlSession &, const UrlSessionTaskPtr &, qint64 fileOffset,
                                   qint64 expectedTotalBytes)
    {
        Q_UNUSED(fileOffset);
        Q_UNUSED(expectedTotalBytes);
    }
    // The whole body lies in `location`; move it away during the call (a rename within the
    // session's file system), because the session removes whatever is left afterwards.
    virtual void didFinishDownloadingToFile(UrlSession &, const UrlSessionTaskPtr &,
                                            const QString &location)
    {
        Q_UNUSED(location);
    }
    virtual void didCompleteWithError(UrlSession &, const UrlSessionTaskPtr &,
                                      const std::optional<Error> &error)
    {
        Q_UNUSED(error);
    }
    virtual void didBecomeInvalidWithError(UrlSession &, const std::optional<Error> &error)
    {
        Q_UNUSED(error);
    }
    // A background session has delivered the events kept for it while the process was away.
    virtual void didFinishEventsForBackgroundSession(UrlSession &) {}
};

} // namespace pt
