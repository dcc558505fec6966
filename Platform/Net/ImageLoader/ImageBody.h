#pragma once

#include <QByteArray>

namespace pt::detail {

// The body of one image answer as it arrives, up to a fixed capacity (the loader's limit). Its
// memory is mapped for it alone, taken page by page as the body fills it and handed back to the
// system with it: the allocator would keep a grown buffer's pages, so a refused 50 MB answer
// would leave the limit's worth of memory behind. Used on one thread at a time.
class ImageBody
{
public:
    explicit ImageBody(qint64 capacity);
    ~ImageBody();
    ImageBody(const ImageBody &) = delete;
    ImageBody &operator=(const ImageBody &) = delete;

    // Whether the memory could be set aside; an unusable body takes nothing.
    bool isValid() const { return m_data != nullptr; }
    // Appends the bytes; answers false, appending nothing, when they would pass the capacity.
    bool append(const QByteArray &bytes);
    qint64 size() const { return m_size; }
    qint64 capacity() const { return m_capacity; }
    // The bytes without a copy; valid while this body lives.
    QByteArray view() const;

private:
    char *m_data = nullptr;
    qint64 m_capacity = 0;
    qint64 m_size = 0;
};

} // namespace pt::detail
