#include "Templates/Essentials/API/EssentialsClassTreeReading.h"

#include "Platform/Core/Dispatch.h"
#include "Templates/Essentials/API/EssentialsAPIModelsV1.h"
#include "Templates/Essentials/API/EssentialsClassPayloads.h"
#include "Templates/Essentials/API/EssentialsClassTreePlacing.h"
#include "Templates/Essentials/API/EssentialsRoutineRecordsReader.h"

#include <QJsonArray>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// The identifiers in the forms the straight reading takes them; nothing for any other form.
std::optional<EssentialsClassTreeReading::Listed> listedIn(const QJsonArray &routines)
{
    EssentialsClassTreeReading::Listed listed;
    listed.routines.reserve(routines.size());
    listed.guidedRoutines.reserve(routines.size());
    for (const QJsonValue &routineJson : routines) {
        if (!routineJson.isObject())
            return std::nullopt;
        const QJsonObject routine = routineJson.toObject();
        const QString id = essentials::wholeNumberText(routine.value(QLatin1StringView("id")));
        if (id.isEmpty())
            return std::nullopt;
        listed.routines.append(id);
        if (routine.value(QLatin1StringView("guide")).isObject())
            listed.guidedRoutines.append(id);
        const QJsonValue exercises = routine.value(QLatin1StringView("exercises"));
        if (!exercises.isArray())
            continue; // none, or a form the reading refuses
        const QJsonArray exerciseList = exercises.toArray(); // const: walking it copies nothing
        for (const QJsonValue &exercise : exerciseList) {
            const QString exerciseId =
                essentials::wholeNumberText(exercise.toObject().value(QLatin1StringView("id")));
            if (exerciseId.isEmpty())
                return std::nullopt;
            listed.exercises.append(exerciseId);
        }
    }
    return listed;
}

} // namespace

struct EssentialsClassTreeReading::State
{
    EssentialsClassPtr classFields;
    QString classIdentifier;
    std::optional<Listed> listed;
    QJsonObject envelope; // for the models, when the straight reading refuses the routines

    // The routines are read in runs of a few, each taken by whichever thread comes for the next:
    // the readers, and whole() on the sync's thread, which so never waits for a reader that has
    // not begun (busy readers cost the save no more than reading on its own).
    static constexpr qsizetype kRoutinesPerRun = 2;
    static constexpr qsizetype kJobs = qsizetype(std::tuple_size_v<Readers>);
    QJsonArray routinesJson; // left as it is once the runs start
    QList<EssentialsRoutinePtr> routines;
    EssentialsRoutinePtr *slots = nullptr; // routines' elements; each run fills its own
    qsizetype runs = 0;
    std::atomic<qsizetype> nextRun{0};
    std::atomic_bool notPlain{false};
    std::mutex mutex; // guards finishedRuns; the readers and the sync's thread
    std::condition_variable runFinished;
    qsizetype finishedRuns = 0;

    std::once_flag completing;
    std::optional<pt::Result<EssentialsClassPtr>> whole;

    void startReading(const QJsonArray &json)
    {
        routinesJson = json;
        routines.resize(json.size());
        slots = routines.data();
        runs = (json.size() + kRoutinesPerRun - 1) / kRoutinesPerRun;
    }

    void readRuns()
    {
        const QJsonArray json = routinesJson;
        for (qsizetype run = nextRun++; run < runs; run = nextRun++) {
            const qsizetype end = std::min(json.size(), (run + 1) * kRoutinesPerRun);
            for (qsizetype i = run * kRoutinesPerRun; i < end && !notPlain; ++i) {
                slots[i] = EssentialsRoutineRecordsReader::readRoutine(json.at(i));
                if (slots[i])
                    EssentialsClassTreePlacing::placeRoutine(*slots[i], classIdentifier, i);
                else
                    notPlain = true;
            }
            {
                std::lock_guard lock(mutex);
                ++finishedRuns;
            }
            runFinished.notify_all();
        }
    }

    pt::Result<EssentialsClassPtr> complete()
    {
        readRuns();
        {
            std::unique_lock lock(mutex);
            runFinished.wait(lock, [this] { return finishedRuns == runs; });
        }
        if (notPlain) {
            auto whole = EssentialsClassPayloads::wholeClassDetailThroughModels(envelope);
            if (whole)
                EssentialsClassTreePlacing::place(*whole.value());
            return whole;
        }
        classFields->setRoutines(routines);
        EssentialsClassTreePlacing::placeClassGuide(*classFields);
        return classFields;
    }
};

EssentialsClassTreeReading::EssentialsClassTreeReading(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

pt::Result<EssentialsClassTreeReading> EssentialsClassTreeReading::read(const QJsonObject &envelope)
{
    auto state = std::make_shared<State>();
    const auto readWholeAtOnce = [&]() -> pt::Result<EssentialsClassTreeReading> {
        auto whole = EssentialsClassPayloads::wholeClassDetail(envelope);
        if (!whole)
            return whole.error();
        EssentialsClassTreePlacing::place(*whole.value());
        state->classFields = whole.value();
        state->whole.emplace(std::move(whole));
        return EssentialsClassTreeReading(std::move(state));
    };
    const QJsonValue responseJson = envelope.value(QLatin1StringView("response"));
    const QJsonValue routinesJson = responseJson.toObject().value(QLatin1StringView("routines"));
    if (!routinesJson.isArray() || routinesJson.toArray().isEmpty())
        return readWholeAtOnce(); // nothing worth a second thread
    // The class's own fields through its model, which then sees no routines to map.
    QJsonObject response = responseJson.toObject();
    response.remove(QLatin1StringView("routines"));
    auto model = essentials::mapModel<EssentialsClassDetailAPIModelV1>(response);
    if (!model) // whichever way the routines would be read, this is the answer
        return readWholeAtOnce();
    state->classFields = model.value().classModel();
    state->classIdentifier = state->classFields->identifier();
    state->envelope = envelope;
    state->startReading(routinesJson.toArray());
    // One hand-over here; the first reader hands over to the others.
    readers().front()->async([state] {
        for (qsizetype job = 1; job < std::min(State::kJobs, state->runs); ++job)
            readers().at(job)->async([state] { state->readRuns(); });
        state->readRuns();
    });
    // Listed while the readers read.
    state->listed = listedIn(routinesJson.toArray());
    return EssentialsClassTreeReading(std::move(state));
}

const EssentialsClassPtr &EssentialsClassTreeReading::classFields() const
{
    return m_state->classFields;
}

const EssentialsClassTreeReading::Readers &EssentialsClassTreeReading::readers()
{
    // Never released: a reader may still hand over to another while the process ends.
    static const Readers *const queues = [] {
        auto made = std::make_unique<Readers>();
        for (size_t i = 0; i < made->size(); ++i) {
            (*made)[i] = std::make_unique<pt::DispatchQueue>(
                QStringLiteral("com.pulsetide.EssentialsClassTreeReading.%1").arg(i));
        }
        return made.release();
    }();
    return *queues;
}

const std::optional<EssentialsClassTreeReading::Listed> &EssentialsClassTreeReading::listed() const
{
    return m_state->listed;
}

pt::Result<EssentialsClassPtr> EssentialsClassTreeReading::whole() const
{
    State &state = *m_state;
    std::call_once(state.completing, [&state] {
        if (!state.whole)
            state.whole.emplace(state.complete());
    });
    return *state.whole;
}
