/*
 * A fixed-capacity body buffer backed by one private anonymous mapping, plus two helpers for
 * reading a reply into it. The constructor reserves the whole capacity at once, append copies
 * bytes in only while the total stays within it, and the destructor unmaps the same length. A
 * reader checks the announced length first, then drains the reply on each arrival and once more at
 * its end.
 */
#include "Platform/Net/BoundedBody.h"

#include "Platform/Core/NetworkAccess.h"

#include <cstring>
#include <sys/mman.h>

namespace pt::detail {

// A capacity of zero or less becomes 1, because mmap refuses a zero length; munmap later uses this
// same value.
BoundedBody::BoundedBody(qint64 capacity) : m_capacity(std::max<qint64>(capacity, 1))
{
    // Address space only: pages come as the body is written.
    void *mapped = mmap(nullptr, size_t(m_capacity), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m_data = mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
}

BoundedBody::~BoundedBody()
{
    if (m_data)
        munmap(m_data, size_t(m_capacity));
}

bool BoundedBody::append(const QByteArray &bytes)
{
    // Compared against the room left rather than size plus bytes, so the sum cannot overflow; e.g.
    // capacity 10, size 8, a 3-byte chunk: 3 > 2, refused, nothing copied.
    if (!m_data || bytes.size() > m_capacity - m_size)
        return false;
    std::memcpy(m_data + m_size, bytes.constData(), size_t(bytes.size()));
    m_size += bytes.size();
    return true;
}

QByteArray BoundedBody::view() const
{
    return m_data ? QByteArray::fromRawData(m_data, m_size) : QByteArray();
}

bool announcedLengthFits(const TransferReply &reply, qint64 maxBytes)
{
    const std::optional<qint64> length = reply.contentLength();
    return !length || *length <= maxBytes;
}

bool drainInto(TransferReply &reply, BoundedBody &body)
{
    for (QByteArray chunk = reply.read(kBoundedReadAheadBytes); !chunk.isEmpty();
         chunk = reply.read(kBoundedReadAheadBytes)) {
        if (!body.append(chunk))
            return false;
    }
    return true;
}

} // namespace pt::detail
