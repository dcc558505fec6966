#include "Templates/Essentials/API/EssentialsRoutineRecordsReader.h"

#include "Templates/Essentials/API/EssentialsAPIModelsV1.h"
#include "Templates/Essentials/Records/EssentialsExercise.h"
#include "Templates/Essentials/Records/EssentialsGuide.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Thrown inside the reader only, where a value leaves the plain forms; read() answers nothing.
struct NotPlain
{
};

bool absentOrNull(const QJsonValue &json)
{
    return json.isUndefined() || json.isNull();
}

// Text as the models keep it: absent or null leaves it unset (a null text), and so does an
// empty text, which a model's field takes as equal to the null it holds.
QString text(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue json = object.value(key);
    if (json.isString()) {
        QString value = json.toString();
        return value.isEmpty() ? QString() : value;
    }
    if (!absentOrNull(json))
        throw NotPlain{};
    return {};
}

// A URL as the models keep it: text that is no URL, or an empty one, is none.
QUrl url(const QJsonObject &object, QLatin1StringView key)
{
    const QString value = text(object, key);
    if (value.isNull())
        return {};
    const QUrl parsed(value);
    return parsed.isValid() && !parsed.isEmpty() ? parsed : QUrl();
}

// The server's dates of routines, exercises and guides go into no record; a value the models'
// date reading refuses still fails the object.
void checkServerDates(const QJsonObject &object)
{
    for (const QLatin1StringView key :
         {QLatin1StringView("created_at"), QLatin1StringView("updated_at")}) {
        const QJsonValue json = object.value(key);
        if (!json.isString() && !absentOrNull(json))
            throw NotPlain{};
    }
}

QString identifier(const QJsonObject &object)
{
    const QString id = essentials::wholeNumberText(object.value(QLatin1StringView("id")));
    if (id.isEmpty())
        throw NotPlain{};
    return id;
}

QJsonObject object(const QJsonValue &json)
{
    if (!json.isObject())
        throw NotPlain{};
    return json.toObject();
}

// An absent or null list reads as an empty one.
QJsonArray list(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue json = object.value(key);
    if (json.isArray())
        return json.toArray();
    if (!absentOrNull(json))
        throw NotPlain{};
    return {};
}

EssentialsGuidePtr guide(const QJsonValue &json)
{
    if (absentOrNull(json))
        return nullptr;
    const QJsonObject fields = object(json);
    checkServerDates(fields);
    // The guide's own "id" is kept nowhere, and the models let any value of it go.
    const QString title = text(fields, QLatin1StringView("name"));
    const QString body = text(fields, QLatin1StringView("description"));
    const QUrl artwork = url(fields, QLatin1StringView("artwork_url"));
    const QUrl video = url(fields, QLatin1StringView("video_url"));
    return essentials::guideRecord(title, body, artwork, video);
}

void readStyle(const QJsonObject &fields, EssentialsExercise &exercise)
{
    const QJsonValue style = fields.value(QLatin1StringView("style"));
    if (absentOrNull(style))
        return;
    const QJsonObject values = object(style);
    const QJsonValue divider = values.value(QLatin1StringView("divider"));
    if (divider.isBool())
        exercise.setDivider(divider.toBool());
    else if (!absentOrNull(divider))
        throw NotPlain{};
    const QJsonValue shade = values.value(QLatin1StringView("shade"));
    if (shade.isString())
        exercise.setShade(EssentialsExercise::shadeFromText(shade.toString()));
    else if (shade.isNull()) // as the models read it
        exercise.setShade(QColor(Qt::black));
    else if (!shade.isUndefined())
        throw NotPlain{};
}

EssentialsExercisePtr exercise(const QJsonValue &json)
{
    const QJsonObject fields = object(json);
    checkServerDates(fields);
    auto exercise = std::make_shared<EssentialsExercise>();
    exercise->setIdentifier(identifier(fields));
    readStyle(fields, *exercise);
    const QJsonArray texts = list(fields, QLatin1StringView("exercise_cols"));
    QList<EssentialsExerciseColumnPtr> columns;
    columns.reserve(texts.size());
    for (const QJsonValue &value : texts) {
        if (!value.isString())
            throw NotPlain{};
        auto column = std::make_shared<EssentialsExerciseColumn>();
        column->setValue(value.toString());
        column->setPosition(quint64(columns.size()));
        columns.append(std::move(column));
    }
    exercise->setColumns(columns);
    return exercise;
}

quint64 seconds(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue json = object.value(key);
    if (absentOrNull(json))
        return 0;
    // The models take whole numbers Qt parsed into 64 bits, and refuse what is below zero.
    const QVariant parsed = json.isDouble() ? json.toVariant() : QVariant();
    if (parsed.typeId() != QMetaType::LongLong || parsed.toLongLong() < 0)
        throw NotPlain{};
    return quint64(parsed.toLongLong());
}

EssentialsRoutinePtr routine(const QJsonValue &json)
{
    const QJsonObject fields = object(json);
    checkServerDates(fields);
    auto routine = std::make_shared<EssentialsRoutine>();
    routine->setIdentifier(identifier(fields));
    routine->setTitle(text(fields, QLatin1StringView("name")));
    routine->setShortDescription(text(fields, QLatin1StringView("short_description")));
    routine->setLongDescription(text(fields, QLatin1StringView("description")));
    routine->setTotalTimeSeconds(seconds(fields, QLatin1StringView("total_time")));
    routine->setVideoURL(url(fields, QLatin1StringView("video_url")));
    const QJsonArray exercisesJson = list(fields, QLatin1StringView("exercises"));
    QList<EssentialsExercisePtr> exercises;
    exercises.reserve(exercisesJson.size());
    for (const QJsonValue &element : exercisesJson)
        exercises.append(exercise(element));
    routine->setExercises(exercises);
    routine->setGuide(guide(fields.value(QLatin1StringView("guide"))));
    return routine;
}

} // namespace

namespace EssentialsRoutineRecordsReader {

std::optional<QList<EssentialsRoutinePtr>> read(const QJsonValue &routines)
{
    try {
        if (absentOrNull(routines))
            return QList<EssentialsRoutinePtr>();
        if (!routines.isArray())
            return std::nullopt;
        const QJsonArray array = routines.toArray();
        QList<EssentialsRoutinePtr> records;
        records.reserve(array.size());
        for (const QJsonValue &element : array)
            records.append(routine(element));
        return records;
    } catch (const NotPlain &) {
        return std::nullopt;
    }
}

} // namespace EssentialsRoutineRecordsReader
