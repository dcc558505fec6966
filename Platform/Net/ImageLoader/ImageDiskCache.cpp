#include "Platform/Net/ImageLoader/ImageDiskCache.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/PrivateFiles.h"
#include "Platform/Net/ImageLoader/ImageLoaderLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace pt {

ImageDiskCache::ImageDiskCache(QString directory) : m_directory(std::move(directory)) {}

QString ImageDiskCache::fileNameForKey(const QString &key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ImageDiskCache::filePathForKey(const QString &key) const
{
    return QDir(m_directory).filePath(fileNameForKey(key));
}

std::optional<QImage> ImageDiskCache::read(const QString &key) const
{
    // Never through a link or from another user's file: the cache holds what we fetched.
    const auto contents = PrivateFiles::readFile(filePathForKey(key));
    if (!contents || !contents.value())
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(*contents.value())) {
        QFile::remove(filePathForKey(key));
        return std::nullopt;
    }
    return image;
}

bool ImageDiskCache::write(const QString &key, const QByteArray &encoded) const
{
    if (!AppPaths::ensureDirectory(m_directory))
        return false;
    // Written aside and renamed into place, so a reader never sees half a file.
    const QString path = filePathForKey(key);
    if (const auto failure = PrivateFiles::writeFile(path, encoded)) {
        qCWarning(lcImage) << "Cannot write image cache file" << path << failure->message;
        return false;
    }
    return true;
}

void ImageDiskCache::remove(const QString &key) const
{
    QFile::remove(filePathForKey(key));
}

} // namespace pt
