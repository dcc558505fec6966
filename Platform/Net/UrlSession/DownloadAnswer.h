#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace pt {

// The headers of a download's answer that decide what happens to its body.
struct DownloadAnswer
{
    int status = 0;
    std::optional<qint64> contentLength;
    QByteArray contentRange;
    QByteArray etag;
    QByteArray lastModified;
    QByteArray acceptRanges;
};

// What a transfer does with an answer, judged before a byte of its body is written. Ranges,
// lengths and totals come from the server: each is checked against kLargestBody before it takes
// part in any sum, so no answer can overflow the offsets of the partial file.
struct DownloadAnswerVerdict
{
    enum class Action {
        Accept,       // write the body at `offset` (0 for a whole body)
        RestartWhole, // drop what the partial file holds and ask for the whole body once more
        Fail,         // a protocol error of this download
    };

    Action action = Action::Fail;
    QString failure;        // for Fail: a short reason, safe to log
    qint64 offset = 0;      // where the body begins in the file
    qint64 expected = -1;   // the whole file's size, -1 while unknown
    bool acceptsRanges = false;
    QByteArray validator;   // a strong ETag or Last-Modified; empty when the answer has none
};

// Larger than any file a disk holds (1 EiB), and small enough that the sum of two such values
// stays far inside 64 bits.
inline constexpr qint64 kLargestBody = qint64(1) << 60;

// `offset` is what the partial file holds and the request asked the rest of (0 when it asked
// for the whole body); `sentValidator` is the If-Range it sent; `mayRestart` is false once the
// transfer has already started over without a range.
DownloadAnswerVerdict judgeDownloadAnswer(const DownloadAnswer &answer, qint64 offset,
                                          const QByteArray &sentValidator, bool mayRestart);

// "bytes first-last/total" (total "*" when the server does not know it, given as -1). Only
// decimal digits, every value within kLargestBody, last not below first.
struct ContentRange
{
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;
};
std::optional<ContentRange> parseContentRange(const QByteArray &header);

} // namespace pt
