#include "Platform/Net/ImageLoader/ImageDiskCache.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Net/ImageLoader/ImageLoaderLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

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
    QFile file(filePathForKey(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(file.readAll())) {
        file.close();
        file.remove();
        return std::nullopt;
    }
    return image;
}

bool ImageDiskCache::write(const QString &key, const QByteArray &encoded) const
{
    if (!AppPaths::ensureDirectory(m_directory))
        return false;
    // Written aside and renamed into place, so a reader never sees half a file.
    QSaveFile file(filePathForKey(key));
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size() ||
        !file.commit()) {
        qCWarning(lcImage) << "Cannot write image cache file" << file.fileName();
        return false;
    }
    return true;
}

void ImageDiskCache::remove(const QString &key) const
{
    QFile::remove(filePathForKey(key));
}

} // namespace pt
