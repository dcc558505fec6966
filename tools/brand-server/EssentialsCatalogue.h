#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace pt::brandserver {

// The demo brand's Essentials catalogue, made by a deterministic generator so that the
// fixture file can be written again byte for byte. Media URLs start with "{{base}}", which the
// server replaces with its own address.
namespace EssentialsCatalogue {

// {"classes": [class detail, ...], "archived": [class summary, ...]}. Class ids run from 1 to
// classCount; each class names the playlist id + 1000 (the playlist fixtures provide them),
// except every 13th class, which has none.
QJsonObject generate(int classCount = 36);

// The summary of a class detail, as the list calls answer it.
QJsonObject summaryOf(const QJsonObject &classDetail);

// The number of routines of a class, which is the number of tracks its integrated playlist
// must hold for the routines to pair with them.
int routineCountForClass(int classId);

// A small opaque PNG of one colour, for artwork.
QByteArray solidPng(int width, int height, quint32 rgb);

} // namespace EssentialsCatalogue

} // namespace pt::brandserver
