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
    // The class's title: the artwork shows it to the eye, this names the tile to a screen reader.
    QString title;

    // Hash of identifier * 961 + hash of the artwork URL, unsigned and wrapping.
    quint64 hash() const;

    // The title takes no part: a tile whose title alone changed is kept and renamed in place.
    friend bool operator==(const EssentialsDiscoverCellModel &a,
                           const EssentialsDiscoverCellModel &b)
    {
        return a.identifier == b.identifier && a.artworkURL == b.artworkURL;
    }
};

Q_DECLARE_METATYPE(EssentialsDiscoverCellModel)
