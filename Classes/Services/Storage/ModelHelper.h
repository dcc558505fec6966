#pragma once

#include "Platform/Storage/SaveResult.h"

class ModelHelper
{
public:
    // A save counts as successful when it wrote the row or found nothing to change.
    static bool successForSaveResult(pt::SaveResult result)
    {
        return result == pt::SaveResult::Succeeded || result == pt::SaveResult::NoChanges;
    }
};
