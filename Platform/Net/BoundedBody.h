#pragma once

#include <QByteArray>

namespace pt {
class TransferReply;
}

namespace pt::detail {

// The body of one answer as it arrives, up to a fixed capacity (the reader's bound). Its
// memory is mapped for it alone, taken page by page as the body fills it and handed back to the
// system with it: the allocator would keep a grown buffer's pages, so a refused 50 MB answer
// would leave the bound's worth of memory behind. Used on one thread at a time.
class BoundedBody
{
public:
    explicit BoundedBody(qint64 capacity);
    ~BoundedBody();
    BoundedBody(const BoundedBody &) = delete;
    BoundedBody &operator=(const BoundedBody &) = delete;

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

// How far the network layer may read ahead of what is taken out of a reply read into a
// bounded body; set as the reply's read buffer size, it is all that is held past the bound.
inline constexpr qint64 kBoundedReadAheadBytes = 256 * 1024;

// Whether the length the reply announces (if any) fits the bound: an answer announced past it
// is refused before any of its body is read.
bool announcedLengthFits(const TransferReply &reply, qint64 maxBytes);
// Moves what the reply holds into the body; false as soon as the body would pass its capacity
// (a missing or false length is caught here).
bool drainInto(TransferReply &reply, BoundedBody &body);

} // namespace pt::detail
