#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace pt {

// Encoded images in one folder, each file named by the lower-case hex SHA-256 of its cache
// key, so that no URL text ever becomes part of a path.
class ImageDiskCache
{
public:
    explicit ImageDiskCache(QString directory);

    const QString &directory() const { return m_directory; }
    QString filePathForKey(const QString &key) const;
    static QString fileNameForKey(const QString &key);

    // A file that no longer decodes is removed and counts as a miss.
    std::optional<QImage> read(const QString &key) const;
    bool write(const QString &key, const QByteArray &encoded) const;
    void remove(const QString &key) const;

private:
    const QString m_directory;
};

} // namespace pt
