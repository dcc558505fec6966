// The catalogue calls' answers: summary pages and one class with its whole tree, read out of
// the envelope into unsaved records as the calls do.

#include "FuzzSupport.h"
#include "Services/API/APIHelper.h"
#include "Templates/Essentials/API/EssentialsClassPayloads.h"
#include "Templates/Essentials/Records/EssentialsClass.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    APIHelper::validResponseExpectsResponseType(document, APIHelper::ResponseType::List);
    if (!APIHelper::validResponseExpectsResponseType(document, std::nullopt))
        return 0;
    const QJsonObject envelope = document.object();
    if (const auto summaries = EssentialsClassPayloads::summaries(envelope)) {
        for (const EssentialsClassSummaryPtr &summary : summaries.value())
            PT_FUZZ_CHECK(summary != nullptr);
    }
    if (const auto detail = EssentialsClassPayloads::classDetail(envelope))
        PT_FUZZ_CHECK(detail.value() != nullptr);
    return 0;
}
