#pragma once

#include "Platform/Core/MemoryCache.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pt {

// Blurred backgrounds, made on the global queue and kept. A blur costs tens of milliseconds for
// a phone-sized picture and seconds for a large one, far past the main thread's budget per
// event, so it never runs there; and each source image, shown size and recipe is worked on
// once, however many screens or appearances ask for it.
class BlurredImages
{
public:
    // How a background is made from its source, on a worker (QImage only). `scale` (at most 1)
    // is the factor by which the source was reduced to the size it is shown at: lengths in
    // pixels, such as a blur radius, are multiplied by it so that the look stays the same.
    struct Recipe
    {
        QString name; // tells recipes apart in the cache
        std::function<QImage(const QImage &source, double scale)> make;
    };
    using Done = std::function<void(const QImage &result)>;

    static BlurredImages &shared();

    // The result, when it has been made and is still kept. Any thread.
    std::optional<QImage> cached(const QImage &source, const QSize &shownPixels,
                                 const Recipe &recipe) const;

    // Main thread. `done` runs on the main thread with the result: at once when it is cached,
    // else once it is made; requests for a result that is being made wait for that one
    // computation. A source larger than needed to cover `shownPixels` (when valid) is reduced
    // first. A null source gives a null result at once.
    void make(const QImage &source, const QSize &shownPixels, const Recipe &recipe, Done done);

    // Drops every kept result (memory warnings drop them too; memory pressure evicts them).
    void clear() { m_results.clear(); }

private:
    BlurredImages();

    static QString key(const QImage &source, const QSize &shownPixels, const Recipe &recipe);
    static QImage run(const QImage &source, const QSize &shownPixels, const Recipe &recipe);

    MemoryCache<QString, QImage> m_results;      // thread-safe; cost in bytes
    QHash<QString, std::vector<Done>> m_waiting; // main thread only: requests being made
};

// One background of one screen: a newer request replaces an older one, whose result is then
// dropped, and nothing reaches a screen that has gone. Main thread.
class BlurredBackground
{
public:
    using Show = std::function<void(const QImage &result)>;

    explicit BlurredBackground(QObject *owner) : m_owner(owner) {}
    ~BlurredBackground() { cancel(); }
    BlurredBackground(const BlurredBackground &) = delete;
    BlurredBackground &operator=(const BlurredBackground &) = delete;

    // Answers whether `show` has already run (the result was cached); otherwise it runs later,
    // unless a newer request or cancel() comes first or the owner is gone by then.
    bool request(const QImage &source, const QSize &shownPixels,
                 const BlurredImages::Recipe &recipe, Show show);
    void cancel() { ++*m_generation; }

private:
    QPointer<QObject> m_owner;
    // Shared with the pending callbacks, which may outlive this object.
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
};

} // namespace pt
