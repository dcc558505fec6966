/*
 * Reads this process's resident memory and its peak from /proc/self/status, and resets the peak
 * through /proc/self/clear_refs.
 */
#include "Support/ResidentMemory.h"

#include <QFile>

namespace pt::test {

namespace {

qint64 statusBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Matching on the colon keeps one field name from matching a longer one that starts with
        // it. A line such as "VmRSS:   12345 kB" gives 12345 KiB, which is 12,641,280 bytes.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

qint64 residentBytes()
{
    return statusBytes("VmRSS");
}

qint64 residentPeakBytes()
{
    return statusBytes("VmHWM");
}

bool resetResidentPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the peak resident size (Linux 4.0 and later).
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1 && clearRefs.flush();
}

} // namespace pt::test
