#pragma once

#include <QImage>
#include <QString>

// The bundle's artwork placeholders of the Essentials screens. Each is decoded once and shared
// (see pt::BundleImages): calling these for every tile or appearance costs a lookup, not a read.
namespace EssentialsBundleImages {

// The bundle image "name.type" ("essentials_discover_no_image" is a PNG); a null image when
// the bundle has none. Any thread.
QImage named(const QString &name, const QString &type = QStringLiteral("png"));

inline QImage noImage()
{
    return named(QStringLiteral("essentials_discover_no_image"));
}

inline QImage discoverPlaceholder()
{
    return named(QStringLiteral("essentials_discover_placeholder@2x"), QStringLiteral("jpg"));
}

} // namespace EssentialsBundleImages
