/*
 * Fetches the brand's program list from the server's v1 API and turns it into unsaved Program
 * records. APICallV1 sends the GET and hands the decoded JSON envelope to the lambda, which maps
 * each entry through ProgramAPIModelV1 and numbers the resulting programs by their position.
 */
#include "Services/Program/ProgramAPI.h"

#include "Services/API/APICallV1.h"
#include "Services/Program/ProgramAPIModelV1.h"

pt::Promise<ProgramList> ProgramAPI::v1_fetchPrograms() const
{
    return APICallV1::send<ProgramList>(
        APICallV1::get(QStringLiteral("/customers/programs")), APICallV1::Settle::standard(),
        [](const QJsonObject &envelope) -> pt::Result<ProgramList> {
            // A missing "response" object or "programs" key yields an undefined value, which
            // mapList receives as it is.
            const QJsonValue programs = envelope.value(QStringLiteral("response"))
                                            .toObject()
                                            .value(QStringLiteral("programs"));
            auto models = APICallV1::mapList<ProgramAPIModelV1>(programs);
            // When mapList reports an error, that error becomes the call's result and no program
            // is made.
            if (!models)
                return models.error();
            ProgramList list;
            list.reserve(models.value().size());
            for (const ProgramAPIModelV1 &model : models.value()) {
                ProgramPtr program = model.program();
                // The ordinal is the count of programs appended so far, so the first program gets
                // 0 and the third gets 2; ProgramService reads programs back ordered by it.
                program->setOrdinal(uint(list.size()));
                list.append(std::move(program));
            }
            return list;
        });
}
