// A download's answer headers come from the server: whatever they say, the verdict's numbers
// stay within what a file can hold (so the transfer's sums cannot overflow, which the
// sanitizers would report), a resumed body starts where the partial file ends, and the
// validator kept for the next If-Range is one header line.
//
// Input: a first line "<status> <offset> <sent validator>", then header lines "Name: value".

#include "FuzzSupport.h"
#include "Platform/Net/UrlSession/DownloadAnswer.h"

#include <QList>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> lines = fuzz::bytes(data, size).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    pt::DownloadAnswer answer;
    answer.status = first.value(0).toInt();
    const qint64 offset = std::clamp<qint64>(first.value(1).toLongLong(), 0, pt::kLargestBody);
    const QByteArray sent = first.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            if (ok)
                answer.contentLength = length;
        } else if (name == "content-range") {
            answer.contentRange = value;
        } else if (name == "etag") {
            answer.etag = value;
        } else if (name == "last-modified") {
            answer.lastModified = value;
        } else if (name == "accept-ranges") {
            answer.acceptRanges = value;
        }
    }

    if (const auto range = pt::parseContentRange(answer.contentRange)) {
        PT_FUZZ_CHECK(range->first >= 0 && range->first <= range->last);
        PT_FUZZ_CHECK(range->last <= pt::kLargestBody && range->total <= pt::kLargestBody);
        PT_FUZZ_CHECK(range->total >= -1);
    }
    for (const bool mayRestart : {true, false}) {
        const auto verdict = pt::judgeDownloadAnswer(answer, offset, sent, mayRestart);
        switch (verdict.action) {
        case pt::DownloadAnswerVerdict::Action::Fail:
            PT_FUZZ_CHECK(!verdict.failure.isEmpty());
            break;
        case pt::DownloadAnswerVerdict::Action::RestartWhole:
            PT_FUZZ_CHECK(offset > 0);
            break;
        case pt::DownloadAnswerVerdict::Action::Accept:
            PT_FUZZ_CHECK(answer.status >= 200 && answer.status <= 299);
            PT_FUZZ_CHECK(verdict.offset == 0 || verdict.offset == offset);
            PT_FUZZ_CHECK(verdict.expected >= -1 && verdict.expected <= 2 * pt::kLargestBody);
            // What the server says is coming never ends before the bytes already held.
            PT_FUZZ_CHECK(verdict.expected == -1 || verdict.expected >= verdict.offset);
            PT_FUZZ_CHECK(!verdict.validator.contains('\r') && !verdict.validator.contains('\n'));
            break;
        }
    }
    return 0;
}
