#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>

// Where downloaded track files live and what they are called.
namespace DownloadFiles {

// "<sha-256 hex of the URL's canonical text>.<extension>". The extension comes from the URL's
// path and is left out (the name then ends in the point) unless it is short and free of
// separators and control characters: it becomes part of a local file name.
QString fileNameForUrl(const QUrl &url);
QString safeExtension(const QUrl &url);
constexpr int kMaximumExtensionLength = 16;

// Documents/Downloads.
QString downloadDirectory();
// Creates the folder with its parents when missing; answers whether it exists.
bool createDirectoryPathIfMissing(const QString &path);
// Whether the downloads folder's file system has that many bytes free for us.
bool hasRoomFor(qint64 bytes);
// Marks a file so that backup tools leave it out (the freedesktop backup attribute); false
// when the file system keeps no extended attributes.
bool addSkipBackupAttribute(const QString &path);

} // namespace DownloadFiles
