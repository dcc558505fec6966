/*
 * An image body buffer built like BoundedBody: one private anonymous mapping of the whole
 * capacity, filled by append and unmapped with the same length when the body goes.
 */
#include "Platform/Net/ImageLoader/ImageBody.h"

#include <cstring>
#include <sys/mman.h>

namespace pt::detail {

ImageBody::ImageBody(qint64 capacity) : m_capacity(std::max<qint64>(capacity, 1))
{
    // Address space only: pages come as the body is written.
    void *mapped = mmap(nullptr, size_t(m_capacity), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m_data = mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
}

ImageBody::~ImageBody()
{
    if (m_data)
        munmap(m_data, size_t(m_capacity));
}

bool ImageBody::append(const QByteArray &bytes)
{
    // Refuses rather than truncates: an oversized chunk leaves the size unchanged, and a body
    // whose mapping failed refuses every append.
    if (!m_data || bytes.size() > m_capacity - m_size)
        return false;
    std::memcpy(m_data + m_size, bytes.constData(), size_t(bytes.size()));
    m_size += bytes.size();
    return true;
}

QByteArray ImageBody::view() const
{
    return m_data ? QByteArray::fromRawData(m_data, m_size) : QByteArray();
}

} // namespace pt::detail
