#include "Templates/Essentials/Services/RepositorySupport.h"

#include "Platform/Storage/Database.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Storage/ModelHelper.h"

namespace essentials {

void forgetOnRollback(std::function<void()> forget)
{
    // Only a caller inside a database block can be inside a transaction; anyone else would
    // merely wait for the queue and find whatever transaction another block left open.
    if (!pt::RecordStore::databaseQueue().isCurrent())
        return;
    pt::RecordStore::inDatabase(
        [&forget](pt::Database &database) { database.whenRolledBack(std::move(forget)); });
}

bool isSuccess(pt::SaveResult result)
{
    return ModelHelper::successForSaveResult(result);
}

} // namespace essentials
