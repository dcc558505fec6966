#pragma once

#include <QString>
#include <QVariantMap>

// What the brand contributes to the configuration: its "keys" and "features", each mapping a
// build type or "any" to an object of entries, and its mobile customer id.
struct BrandConfigLayer
{
    QVariantMap keys;
    QVariantMap features;
    QString mobileCustomerId;
};
