#pragma once

#include <QString>

// How a repository tells the one above it (exercise -> routine -> class) that what it caches
// under an identifier is out of date, because the cached parents carry their children.
class CacheInvalidationDelegate
{
public:
    virtual ~CacheInvalidationDelegate() = default;
    // Drops what the receiver caches under the identifier and passes the invalidation up.
    virtual void invalidate(const QString &identifier) = 0;
};
