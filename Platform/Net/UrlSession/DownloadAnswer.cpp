#include "Platform/Net/UrlSession/DownloadAnswer.h"

#include <algorithm>

namespace pt {

namespace {

// A run of decimal digits whose value is at most kLargestBody; nothing for a sign, a space, an
// empty text or a value past the bound (read digit by digit, so it never overflows).
std::optional<qint64> boundedNumber(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (value > (kLargestBody - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

DownloadAnswerVerdict failed(const QString &reason)
{
    DownloadAnswerVerdict verdict;
    verdict.action = DownloadAnswerVerdict::Action::Fail;
    verdict.failure = reason;
    return verdict;
}

DownloadAnswerVerdict restart()
{
    DownloadAnswerVerdict verdict;
    verdict.action = DownloadAnswerVerdict::Action::RestartWhole;
    return verdict;
}

} // namespace

std::optional<ContentRange> parseContentRange(const QByteArray &header)
{
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes "))
        return std::nullopt;
    const QByteArrayView spec = QByteArrayView(value).sliced(6);
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    if (dash <= 0 || slash < dash)
        return std::nullopt;
    const auto first = boundedNumber(spec.first(dash));
    const auto last = boundedNumber(spec.sliced(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first)
        return std::nullopt;
    const QByteArrayView totalText = spec.sliced(slash + 1);
    ContentRange range{*first, *last, -1};
    if (totalText != "*") {
        const auto total = boundedNumber(totalText);
        if (!total)
            return std::nullopt;
        range.total = *total;
    }
    return range;
}

DownloadAnswerVerdict judgeDownloadAnswer(const DownloadAnswer &answer, qint64 offset,
                                          const QByteArray &sentValidator, bool mayRestart)
{
    const bool ranged = offset > 0;
    if (answer.status == 416 && ranged && mayRestart)
        return restart(); // the partial copy no longer fits the file on the server
    // An error page must never become the downloaded file.
    if (answer.status < 200 || answer.status > 299)
        return failed(QStringLiteral("HTTP status %1").arg(answer.status));
    if (answer.status == 206 && ranged) {
        // The rest must come from the body whose beginning we hold: a piece of another version
        // (a cache that ignores If-Range) would splice two files into one of the right length.
        const QByteArray &answered =
            sentValidator.startsWith('"') ? answer.etag : answer.lastModified;
        if (answered != sentValidator)
            return restart();
    }
    std::optional<qint64> contentLength;
    if (answer.contentLength && *answer.contentLength >= 0) {
        if (*answer.contentLength > kLargestBody)
            return failed(QStringLiteral("content length past any file"));
        contentLength = answer.contentLength;
    }

    DownloadAnswerVerdict verdict;
    verdict.action = DownloadAnswerVerdict::Action::Accept;
    const QByteArray &strong =
        !answer.etag.isEmpty() && !answer.etag.startsWith("W/") ? answer.etag : answer.lastModified;
    if (!strong.isEmpty() && !strong.contains('\r') && !strong.contains('\n'))
        verdict.validator = strong;

    if (answer.status == 206) {
        const auto range = parseContentRange(answer.contentRange);
        if (!range || range->first != offset)
            return failed(QStringLiteral("unexpected content range"));
        verdict.offset = offset;
        verdict.acceptsRanges = true;
        // Both within kLargestBody: neither sum can overflow.
        const qint64 bodyEnd = contentLength ? offset + *contentLength : -1;
        // A total below the end of the piece it comes with is wrong; the larger end holds, so
        // that the received bytes never pass the expected ones.
        verdict.expected = range->total >= 0 ? std::max({range->total, range->last + 1, bodyEnd})
                                             : bodyEnd;
    } else {
        // A whole body: whatever an earlier attempt kept is replaced.
        verdict.offset = 0;
        verdict.acceptsRanges = answer.acceptRanges.contains("bytes");
        verdict.expected = contentLength.value_or(-1);
    }
    return verdict;
}

} // namespace pt
