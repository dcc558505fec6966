#pragma once

#include <QMetaType>
#include <QString>

// What one row of the playlist screen shows. A null text is an absent one (a track of 0
// seconds has no duration text).
class AudioPlaylistCellModel
{
public:
    quint64 index = 0; // 0-based position in the playlist; no part of equality or hash
    QString position;  // "3." for index 2
    QString title;
    QString duration;

    // Field by field over position, title and duration; two absent texts are equal, an absent
    // and a present one are not.
    friend bool operator==(const AudioPlaylistCellModel &a, const AudioPlaylistCellModel &b);
    // position * 961 + title * 31 + duration, wrapping in 64 bits; an absent text hashes to 0.
    quint64 hash() const;
};

inline size_t qHash(const AudioPlaylistCellModel &model, size_t seed = 0)
{
    return size_t(model.hash()) ^ seed;
}

Q_DECLARE_METATYPE(AudioPlaylistCellModel)
