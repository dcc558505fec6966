/*
 * Reads stored programs in their server order and brings the Program table in line with the
 * server's list. syncPrograms fetches the list through ProgramAPI, then applyServerPrograms
 * updates programs already stored, inserts new ones and deletes stored ones the server no longer
 * lists. Each failed write is logged and the rest still go ahead. Reads order by the ordinal
 * column, which the fetch sets from the server's positions.
 */
#include "Services/Program/ProgramService.h"

#include "Platform/Storage/RecordStore.h"
#include "Services/Program/ProgramAPI.h"
#include "Services/Program/ProgramLogging.h"
#include "Services/Storage/ModelHelper.h"

namespace {

// Silent when the result counts as success, that is, when the row was written or nothing needed to
// change.
void logFailedWrite(const char *what, const ProgramPtr &program, pt::SaveResult result)
{
    if (!ModelHelper::successForSaveResult(result)) {
        qCWarning(lcProgram) << what << "program" << program->identifier()
                             << "failed:" << pt::saveResultName(result);
    }
}

} // namespace

ProgramList ProgramService::programs() const
{
    return pt::RecordStore::instancesOrderedBy<Program>(QStringLiteral("ordinal ASC"));
}

ProgramPtr ProgramService::firstProgram() const
{
    return pt::RecordStore::firstInstanceOrderedBy<Program>(QStringLiteral("ordinal ASC"));
}

ProgramPtr ProgramService::programWithIdentifier(const QString &identifier) const
{
    if (auto program = pt::RecordStore::instanceWithPrimaryKey<Program>(
            identifier, pt::InstanceLookup::CreateIfMissing))
        return program;
    // The record layer keeps no instance for an empty key (or a closed database).
    auto program = pt::RecordStore::make<Program>();
    program->setIdentifier(identifier);
    return program;
}

pt::Promise<ProgramList> ProgramService::syncPrograms() const
{
    using Promise = pt::Promise<ProgramList>;
    return Promise([](Promise::Fulfil fulfil, Promise::Reject reject) {
        ProgramAPI()
            .v1_fetchPrograms()
            .then([fulfil](const ProgramList &serverPrograms) {
                // A fresh service is used because it holds no state. The table is updated before
                // the promise fulfils, so code that continues after the fulfilment and calls
                // programs() sees the new list.
                ProgramService().applyServerPrograms(serverPrograms);
                fulfil(serverPrograms);
            })
            .catchError([reject](const std::optional<pt::Error> &error) {
                // The error can be absent; in that case nothing is logged, and the rejection still
                // carries nothing.
                if (error)
                    qCWarning(lcProgram) << "Program sync failed:" << error->toString();
                reject();
            });
    });
}

void ProgramService::applyServerPrograms(const ProgramList &serverPrograms) const
{
    // Starts as every stored program. Each one the server still lists is taken out below, and
    // whatever remains is deleted at the end. Example: stored A, B, C and server B, D: B is
    // updated, D is inserted, and A and C are deleted.
    ProgramList leftOver = programs();
    for (const ProgramPtr &serverProgram : serverPrograms) {
        const QString identifier = serverProgram->identifier();
        const ProgramPtr stored = pt::RecordStore::instanceWithPrimaryKey<Program>(identifier);
        if (stored) {
            leftOver.removeIf(
                [&identifier](const ProgramPtr &p) { return p->identifier() == identifier; });
            // The stored instance takes the server's values and is saved, rather than the server's
            // copy being saved over it.
            stored->mergeUpdatesFromServerProgram(*serverProgram);
            logFailedWrite("Updating", stored, stored->save());
        } else {
            // A program the database refuses (a required value missing) is left out; the
            // rest of the list still applies.
            logFailedWrite("Inserting", serverProgram, serverProgram->save());
        }
    }
    for (const ProgramPtr &gone : std::as_const(leftOver))
        logFailedWrite("Deleting", gone, gone->remove());
}
