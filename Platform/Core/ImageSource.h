#pragma once

#include "Platform/Core/Error.h"

#include <QImage>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace pt {

// Where image views get images by URL (the image loader with its caches implements it).
// done runs on the main thread, at most once per load, never after cancel().
class ImageSource
{
public:
    using Done =
        std::function<void(const QImage &image, bool fromNetwork, std::optional<pt::Error> error)>;
    using Completion = Done;

    virtual ~ImageSource() = default;
    // Answers a load id for cancel(); 0 is never a valid id.
    virtual quint64 load(const QUrl &url, int priority, Done done) = 0;
    virtual void cancel(quint64 id) = 0;

    enum Priority { Low = -1, Normal = 0, High = 1 };

    // The source image views use; none until the loader installs itself.
    static ImageSource *shared();
    static void setShared(std::shared_ptr<ImageSource> source);
};

} // namespace pt
