#pragma once

#include <QMetaType>
#include <QString>

// A routine row of the class detail screen: position in the class, title, duration and, when
// the playlist pairs one track with each routine, that track's title.
struct EssentialsDetailRoutineCellModel
{
    QString identifier; // handed to the routine pager; no part of equality or the hash
    QString position;   // 1-based, decimal
    QString title;
    QString track; // empty when the playlist pairs no track with the routine
    QString duration;
    bool lastItem = false;

    quint64 hash() const;
    QString description() const;

    friend bool operator==(const EssentialsDetailRoutineCellModel &a,
                           const EssentialsDetailRoutineCellModel &b);
};

Q_DECLARE_METATYPE(EssentialsDetailRoutineCellModel)
