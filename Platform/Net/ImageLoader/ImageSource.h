#pragma once

#include "Platform/Core/Error.h"

#include <QImage>
#include <QUrl>
#include <functional>
#include <optional>

namespace pt {

// Where image views get their pictures from: a load by URL with a priority, answered once
// on the main thread unless cancelled by the id it returned.
class ImageSource
{
public:
    using Completion =
        std::function<void(const QImage &, bool fromNetwork, std::optional<pt::Error>)>;

    virtual ~ImageSource() = default;
    virtual quint64 load(const QUrl &url, int priority, Completion done) = 0;
    virtual void cancel(quint64 id) = 0;
};

} // namespace pt
