#pragma once

#include <QMetaType>
#include <QString>

// The guide row: an information glyph and the guide's title.
struct EssentialsDetailGuideCellModel
{
    QString title;
    bool lastItem = false;

    quint64 hash() const;

    friend bool operator==(const EssentialsDetailGuideCellModel &a,
                           const EssentialsDetailGuideCellModel &b);
};

Q_DECLARE_METATYPE(EssentialsDetailGuideCellModel)
