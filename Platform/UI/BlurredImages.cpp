#include "Platform/UI/BlurredImages.h"

#include "Platform/Core/Dispatch.h"

#include <cmath>

namespace pt {

namespace {

// A few full-screen backgrounds at a phone's resolution.
constexpr qint64 kKeptBytes = 48 * 1024 * 1024;

} // namespace

BlurredImages::BlurredImages()
    : m_results({.limits = {.totalCost = kKeptBytes}, .clearOnMemoryWarning = true})
{
}

BlurredImages &BlurredImages::shared()
{
    static BlurredImages images;
    return images;
}

QString BlurredImages::key(const QImage &source, const QSize &shownPixels, const Recipe &recipe)
{
    // The cache key names the pixels: copies of one decoded image share it, and an image
    // decoded again (after the loader's cache let it go) gets a new one.
    return QStringLiteral("%1/%2/%3x%4")
        .arg(recipe.name)
        .arg(source.cacheKey())
        .arg(shownPixels.width())
        .arg(shownPixels.height());
}

std::optional<QImage> BlurredImages::cached(const QImage &source, const QSize &shownPixels,
                                            const Recipe &recipe) const
{
    if (source.isNull())
        return QImage();
    return m_results.object(key(source, shownPixels, recipe));
}

QImage BlurredImages::run(const QImage &source, const QSize &shownPixels, const Recipe &recipe)
{
    if (!recipe.make)
        return {};
    // Reduced to what covers the place it is shown in: a blur of a picture far larger than the
    // screen costs its whole size in time and memory and shows no more.
    double scale = 1.0;
    if (shownPixels.isValid() && !shownPixels.isEmpty()) {
        scale = std::max(double(shownPixels.width()) / source.width(),
                         double(shownPixels.height()) / source.height());
    }
    if (scale >= 1.0)
        return recipe.make(source, 1.0);
    const QSize reduced(std::max(1, int(std::lround(source.width() * scale))),
                        std::max(1, int(std::lround(source.height() * scale))));
    QImage smaller = source.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    smaller.setDevicePixelRatio(source.devicePixelRatio());
    return recipe.make(smaller, scale);
}

void BlurredImages::make(const QImage &source, const QSize &shownPixels, const Recipe &recipe,
                         Done done)
{
    if (source.isNull()) {
        done(QImage());
        return;
    }
    const QString resultKey = key(source, shownPixels, recipe);
    if (const auto result = m_results.object(resultKey)) {
        done(*result);
        return;
    }
    auto waiting = m_waiting.find(resultKey);
    if (waiting != m_waiting.end()) {
        waiting->push_back(std::move(done));
        return;
    }
    m_waiting.insert(resultKey, {std::move(done)});
    Dispatch::global([this, resultKey, source, shownPixels, recipe] {
        const QImage result = run(source, shownPixels, recipe);
        m_results.insert(resultKey, result, result.sizeInBytes());
        Dispatch::main([this, resultKey, result] {
            const std::vector<Done> waiters = m_waiting.take(resultKey);
            for (const Done &waiter : waiters)
                waiter(result);
        });
    });
}

bool BlurredBackground::request(const QImage &source, const QSize &shownPixels,
                                const BlurredImages::Recipe &recipe, Show show)
{
    const quint64 generation = ++*m_generation;
    // Whether this call has returned, and whether the result was shown before it did: shared
    // with the callback, which may run during the call (a kept result) or long after it.
    struct Answer
    {
        bool returned = false;
        bool shownAtOnce = false;
    };
    const auto answer = std::make_shared<Answer>();
    BlurredImages::shared().make(source, shownPixels, recipe,
                                 [owner = m_owner, current = m_generation, generation,
                                  show = std::move(show), answer](const QImage &result) {
                                     // A later request, a cancel or the owner's end drops this
                                     // result.
                                     if (!owner || *current != generation)
                                         return;
                                     answer->shownAtOnce = !answer->returned;
                                     show(result);
                                 });
    answer->returned = true;
    return answer->shownAtOnce;
}

} // namespace pt
