/*
 * Shared helpers for the image loader tests: recordInto turns a shared Outcome into a completion
 * that records each call, and LoaderFixture pairs one ImageServer with a temporary folder that
 * holds its loaders' disk caches. Tests start a load through load(), then poll the Outcome until
 * calls reaches the count they expect.
 */
#pragma once

#include "ImageLoader/ImageServer.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"

#include <QTemporaryDir>
#include <memory>

namespace pt::test {

// What one completion received.
struct Outcome
{
    int calls = 0;
    QImage image;
    bool fromNetwork = false;
    std::optional<Error> error;
    bool onMainThread = false;
};

inline ImageSource::Completion recordInto(std::shared_ptr<Outcome> outcome)
{
    // The lambda keeps its own shared_ptr copy, so the Outcome outlives the test's pointer.
    return [outcome](const QImage &image, bool fromNetwork, std::optional<Error> error) {
        ++outcome->calls;
        outcome->image = image;
        outcome->fromNetwork = fromNetwork;
        outcome->error = std::move(error);
        outcome->onMainThread = Dispatch::isMainThread();
    };
}

// One test's image server and a folder for its loaders' disk caches.
struct LoaderFixture
{
    QTemporaryDir dir;
    std::unique_ptr<ImageServer> server = std::make_unique<ImageServer>();

    std::unique_ptr<ImageLoader> makeLoader(ImageLoader::Options options = {})
    {
        // Overwrites any caller-given folder, so loaders made by one fixture share one disk cache.
        options.diskCacheDirectory = dir.filePath(QStringLiteral("Caches/images"));
        options.transferTimeout = std::chrono::seconds(10);
        return std::make_unique<ImageLoader>(options);
    }

    static std::shared_ptr<Outcome> load(ImageLoader &loader, const QUrl &url,
                                         int priority = ImagePriority::Normal)
    {
        auto outcome = std::make_shared<Outcome>();
        const quint64 id = loader.load(url, priority, recordInto(outcome));
        if (id == 0)
            qWarning("load answered id 0");
        return outcome;
    }
};

} // namespace pt::test
