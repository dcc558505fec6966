#pragma once

#include <QUrl>

// Artwork and video links come from the server. Only web links are followed: anything else
// (a local file, another scheme) counts as no link at all.
namespace EssentialsMediaUrls {

// The URL when it is an http or https URL with a host; an empty URL otherwise.
QUrl webUrl(const QUrl &url);

} // namespace EssentialsMediaUrls
