// The catalogue calls' answers: summary pages and one class with its whole tree, read out of
// the envelope into unsaved records as the calls do. What they read must hold:
//  - every class, routine and exercise is keyed by the decimal text of a whole number, the
//    form the server's numeric ids are stored in;
//  - a class the detail fetch takes whole has every routine and exercise the answer lists,
//    in the answer's order; one that lost a list is only ever the lenient reading's;
//  - an exercise's columns are the answer's texts, in order, positioned 0, 1, 2, ...

#include "FuzzSupport.h"
#include "Services/API/APIHelper.h"
#include "Templates/Essentials/API/EssentialsClassPayloads.h"
#include "Templates/Essentials/Records/EssentialsClass.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

bool isWholeNumberText(const QString &identifier)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,19}$"));
    return number.match(identifier).hasMatch();
}

// The JSON of a list the answer gives; an absent or null list is an empty one.
QJsonArray listIn(const QJsonObject &object, const QString &key)
{
    return object.value(key).toArray();
}

void checkWholeClass(const EssentialsClass &detail, const QJsonObject &response)
{
    PT_FUZZ_CHECK(isWholeNumberText(detail.identifier()));
    const QJsonArray routinesJson = listIn(response, QStringLiteral("routines"));
    const QList<EssentialsRoutinePtr> routines = detail.routines();
    PT_FUZZ_CHECK(routines.size() == routinesJson.size());
    for (qsizetype i = 0; i < routines.size(); ++i) {
        const QJsonObject routineJson = routinesJson.at(i).toObject();
        PT_FUZZ_CHECK(isWholeNumberText(routines[i]->identifier()));
        PT_FUZZ_CHECK(routineJson.value(QStringLiteral("id")).toDouble() ==
                      routines[i]->identifier().toDouble());
        const QJsonArray exercisesJson = listIn(routineJson, QStringLiteral("exercises"));
        const QList<EssentialsExercisePtr> exercises = routines[i]->exercises();
        PT_FUZZ_CHECK(exercises.size() == exercisesJson.size());
        for (qsizetype j = 0; j < exercises.size(); ++j) {
            PT_FUZZ_CHECK(isWholeNumberText(exercises[j]->identifier()));
            const QJsonArray columnsJson =
                listIn(exercisesJson.at(j).toObject(), QStringLiteral("exercise_cols"));
            const QList<EssentialsExerciseColumnPtr> columns = exercises[j]->columns();
            PT_FUZZ_CHECK(columns.size() == columnsJson.size());
            for (qsizetype k = 0; k < columns.size(); ++k) {
                PT_FUZZ_CHECK(columns[k]->position() == quint64(k));
                PT_FUZZ_CHECK(columns[k]->value() == columnsJson.at(k).toString());
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    APIHelper::validResponseExpectsResponseType(document, APIHelper::ResponseType::List);
    if (!APIHelper::validResponseExpectsResponseType(document, std::nullopt))
        return 0;
    const QJsonObject envelope = document.object();
    if (const auto summaries = EssentialsClassPayloads::summaries(envelope)) {
        for (const EssentialsClassSummaryPtr &summary : summaries.value()) {
            PT_FUZZ_CHECK(summary != nullptr);
            PT_FUZZ_CHECK(isWholeNumberText(summary->identifier()));
        }
    }
    const auto detail = EssentialsClassPayloads::classDetail(envelope);
    if (detail)
        PT_FUZZ_CHECK(detail.value() != nullptr && isWholeNumberText(detail.value()->identifier()));
    const auto whole = EssentialsClassPayloads::wholeClassDetail(envelope);
    PT_FUZZ_CHECK(!whole || detail);
    if (whole)
        checkWholeClass(*whole.value(), envelope.value(QStringLiteral("response")).toObject());
    return 0;
}
