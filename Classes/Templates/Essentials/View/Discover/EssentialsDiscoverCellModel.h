#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

// One tile of the discover grid: the class summary it opens and its artwork. The hash is the
// tile's identity, so a new artwork replaces the tile while a new title alone keeps it.
struct EssentialsDiscoverCellModel
{
    QString identifier;
    QUrl artworkURL;

    // Hash of identifier * 961 + hash of the artwork URL, unsigned and wrapping.
    quint64 hash() const;

    friend bool operator==(const EssentialsDiscoverCellModel &,
                           const EssentialsDiscoverCellModel &) = default;
};

Q_DECLARE_METATYPE(EssentialsDiscoverCellModel)
