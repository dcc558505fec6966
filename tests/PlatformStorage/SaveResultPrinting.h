#pragma once

#include "Platform/Storage/SaveResult.h"

#include <QtGlobal>

namespace pt {

// Lets QCOMPARE print save results (found by argument-dependent lookup).
inline char *toString(SaveResult result)
{
    return qstrdup(qPrintable(saveResultName(result)));
}

} // namespace pt
