/*
 * Maps the server's catalogue JSON (guides, exercises, routines, class summaries and class
 * details) into models, then turns those models into unsaved records. Each model supplies a map
 * from property to JSON path, with the server dates added, and per-key transformers;
 * essentials::mapModel applies them and then runs the model's validate, which rejects a missing
 * id. Identifiers pass through wholeNumberText, so they are kept as decimal text. Nested guides
 * and lists use droppable transformers: a nested value that cannot be mapped is left unset instead
 * of failing its parent, but one bad element still drops its whole list. The *Model() methods copy
 * the fields into records and build child records from the nested models.
 */
#include "Templates/Essentials/API/EssentialsAPIModelsV1.h"

#include "Platform/Core/CssColor.h"
#include "Templates/Essentials/Records/EssentialsExercise.h"

#include <cmath>

namespace {

using pt::JsonTransformer;
using pt::Result;

// Property name used by every model both as its path-map key for "id" and as the transformer key
// it answers for.
const QString kIdentifier = QStringLiteral("identifier");

using essentials::wholeNumberText;

// The server's ids are numbers; anything else would be kept as a key no server object has.
JsonTransformer requiredIdentifierTransformer()
{
    // A missing key and a number that is not whole both give empty text, so both fail the model.
    // For example, 12 maps to "12", while 12.5 or "12" sent as a string is an error.
    return {[](const std::optional<QJsonValue> &json) -> Result<QVariant> {
                const QString text = json ? wholeNumberText(*json) : QString();
                if (text.isEmpty()) {
                    return pt::JsonMapping::makeError(pt::JsonMapping::WrongValueType,
                                                      QStringLiteral("\"id\" is not a number"));
                }
                return QVariant(text);
            },
            {}};
}

// A missing "id" leaves the property unset, which no transformer sees.
std::optional<pt::Error> requireIdentifier(const QString &identifier, const char *model)
{
    // For models whose id goes through requiredIdentifierTransformer, an empty identifier here can
    // only mean "id" was absent, because a present value that is not a whole number already failed
    // the mapping.
    if (!identifier.isEmpty())
        return std::nullopt;
    return pt::JsonMapping::makeError(
        pt::JsonMapping::WrongValueType,
        QStringLiteral("%1 has no numeric \"id\"").arg(QLatin1String(model)));
}

// A nested value that cannot be mapped is dropped (left unset), not an error of its parent.
template <typename M> JsonTransformer droppableModelTransformer()
{
    return {[](const std::optional<QJsonValue> &json) -> Result<QVariant> {
                // An absent key leaves the property at its default, an empty guide model, which
                // guideModel() later turns into nullptr.
                if (!json)
                    return QVariant();
                // mapModel runs the nested model's validate too, so a guide passes here while an
                // exercise or routine without an id is dropped.
                auto model = essentials::mapModel<M>(*json);
                return model ? QVariant::fromValue(std::move(model).value()) : QVariant();
            },
            {}};
}

template <typename M> JsonTransformer droppableListTransformer()
{
    // Because mapModelList fails on its first bad element, one unmappable entry empties the whole
    // property instead of leaving a partial list.
    return {[](const std::optional<QJsonValue> &json) -> Result<QVariant> {
                if (!json)
                    return QVariant();
                auto models = essentials::mapModelList<M>(*json);
                return models ? QVariant::fromValue(std::move(models).value()) : QVariant();
            },
            {}};
}

// An empty shade text or null is black, as the colour parser reads no text.
JsonTransformer shadeTransformer()
{
    return {[](const std::optional<QJsonValue> &json) -> Result<QVariant> {
                if (!json)
                    return QVariant::fromValue(QColor(Qt::black));
                // A number or other non-text value fails the whole exercise mapping, unlike
                // unreadable text, which only leaves the shade unset.
                if (!json->isString()) {
                    return pt::JsonMapping::makeError(pt::JsonMapping::WrongValueType,
                                                      QStringLiteral("expected colour text"));
                }
                const QColor color = EssentialsExercise::shadeFromText(json->toString());
                // Text the parser cannot read leaves the property an invalid QColor, which the
                // exercise treats as no shade.
                return color.isValid() ? QVariant::fromValue(color) : QVariant();
            },
            {}};
}

// QHash::insert replaces an existing key, so these two override any base mapping of the dates.
// Each model's own inserts, made after this call, would override them in turn.
QHash<QString, QString> withServerDates(QHash<QString, QString> paths)
{
    paths.insert(QStringLiteral("createdAt"), QStringLiteral("created_at"));
    paths.insert(QStringLiteral("updatedAt"), QStringLiteral("updated_at"));
    return paths;
}

} // namespace

QString essentials::wholeNumberText(const QJsonValue &json)
{
    // QJsonValue::isDouble holds for every JSON number, so strings, booleans, null and objects all
    // give empty text here.
    if (!json.isDouble())
        return {};
    const QVariant parsed = json.toVariant();
    // A number parsed as an integer is printed from its 64-bit value, keeping digits that a round
    // trip through double could lose.
    if (parsed.typeId() == QMetaType::LongLong)
        return QString::number(parsed.toLongLong());
    const double d = json.toDouble();
    // Beyond 2^53 a double is no longer the number the server sent.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
        return QString::number(qint64(d));
    return {};
}

// Guide

QHash<QString, QString> EssentialsGuideAPIModelV1::JSONKeyPathsByPropertyKey()
{
    // Order matters: base paths first, then the dates, then the guide's keys. The server's
    // "description" feeds body.
    auto paths = withServerDates(PTBaseAPIModel::JSONKeyPathsByPropertyKey());
    paths.insert(kIdentifier, QStringLiteral("id"));
    paths.insert(QStringLiteral("name"), QStringLiteral("name"));
    paths.insert(QStringLiteral("body"), QStringLiteral("description"));
    paths.insert(QStringLiteral("artwork"), QStringLiteral("artwork_url"));
    paths.insert(QStringLiteral("video"), QStringLiteral("video_url"));
    return paths;
}

std::optional<pt::JsonTransformer>
EssentialsGuideAPIModelV1::JSONTransformerForKey(QByteArrayView key)
{
    // The guide's own id is not kept; whatever it holds must not cost the guide.
    if (key == "identifier") {
        // Unlike the other models, an absent or non-whole id only leaves identifier empty and the
        // guide still maps. The guide declares no validate, so mapModel skips the id check for it.
        return JsonTransformer{[](const std::optional<QJsonValue> &json) -> Result<QVariant> {
                                   const QString text = json ? wholeNumberText(*json) : QString();
                                   return text.isEmpty() ? QVariant() : QVariant(text);
                               },
                               {}};
    }
    return PTBaseAPIModel::JSONTransformerForKey(key);
}

EssentialsGuidePtr essentials::guideRecord(const QString &title, const QString &body,
                                           const QUrl &artwork, const QUrl &video)
{
    // Strings are tested with isNull and URLs with isEmpty, so text that was set, even to an empty
    // value, keeps the guide.
    if (title.isNull() && body.isNull() && artwork.isEmpty() && video.isEmpty())
        return nullptr;
    auto guide = std::make_shared<EssentialsGuide>();
    guide->setTitle(title);
    guide->setBody(body);
    guide->setArtworkURL(artwork);
    guide->setVideoURL(video);
    return guide;
}

EssentialsGuidePtr EssentialsGuideAPIModelV1::guideModel() const
{
    // The model's name becomes the record's title.
    return essentials::guideRecord(name, body, artwork, video);
}

// Exercise

QHash<QString, QString> EssentialsExerciseAPIModelV1::JSONKeyPathsByPropertyKey()
{
    auto paths = withServerDates(PTBaseAPIModel::JSONKeyPathsByPropertyKey());
    paths.insert(kIdentifier, QStringLiteral("id"));
    // "exercise_cols" fills the column texts. The dotted paths read divider and shade from fields
    // nested under "style".
    paths.insert(QStringLiteral("columns"), QStringLiteral("exercise_cols"));
    paths.insert(QStringLiteral("divider"), QStringLiteral("style.divider"));
    paths.insert(QStringLiteral("shade"), QStringLiteral("style.shade"));
    return paths;
}

std::optional<pt::JsonTransformer>
EssentialsExerciseAPIModelV1::JSONTransformerForKey(QByteArrayView key)
{
    if (key == "identifier")
        return requiredIdentifierTransformer();
    if (key == "shade")
        return shadeTransformer();
    return PTBaseAPIModel::JSONTransformerForKey(key);
}

std::optional<pt::Error>
EssentialsExerciseAPIModelV1::validate(const EssentialsExerciseAPIModelV1 &m)
{
    return requireIdentifier(m.identifier, "an exercise");
}

EssentialsExercisePtr EssentialsExerciseAPIModelV1::exerciseModel() const
{
    auto exercise = std::make_shared<EssentialsExercise>();
    exercise->setIdentifier(identifier);
    exercise->setDivider(divider);
    exercise->setShade(shade);
    QList<EssentialsExerciseColumnPtr> records;
    // Positions follow the server's array order from 0; for example, columns ["a", "b"] give "a"
    // at 0 and "b" at 1.
    quint64 position = 0;
    for (const QString &text : columns) {
        auto column = std::make_shared<EssentialsExerciseColumn>();
        column->setValue(text);
        column->setPosition(position++);
        records.append(column);
    }
    exercise->setColumns(records);
    return exercise;
}

// Routine

QHash<QString, QString> EssentialsRoutineAPIModelV1::JSONKeyPathsByPropertyKey()
{
    auto paths = withServerDates(PTBaseAPIModel::JSONKeyPathsByPropertyKey());
    paths.insert(kIdentifier, QStringLiteral("id"));
    paths.insert(QStringLiteral("name"), QStringLiteral("name"));
    paths.insert(QStringLiteral("shortDescription"), QStringLiteral("short_description"));
    paths.insert(QStringLiteral("longDescription"), QStringLiteral("description"));
    paths.insert(QStringLiteral("totalTimeSeconds"), QStringLiteral("total_time"));
    paths.insert(QStringLiteral("videoURL"), QStringLiteral("video_url"));
    paths.insert(QStringLiteral("guide"), QStringLiteral("guide"));
    paths.insert(QStringLiteral("exercises"), QStringLiteral("exercises"));
    return paths;
}

std::optional<pt::JsonTransformer>
EssentialsRoutineAPIModelV1::JSONTransformerForKey(QByteArrayView key)
{
    if (key == "identifier")
        return requiredIdentifierTransformer();
    // A guide or exercise list that cannot be mapped is dropped, and the routine still maps
    // without it.
    if (key == "guide")
        return droppableModelTransformer<EssentialsGuideAPIModelV1>();
    if (key == "exercises")
        return droppableListTransformer<EssentialsExerciseAPIModelV1>();
    return PTBaseAPIModel::JSONTransformerForKey(key);
}

std::optional<pt::Error> EssentialsRoutineAPIModelV1::validate(const EssentialsRoutineAPIModelV1 &m)
{
    return requireIdentifier(m.identifier, "a routine");
}

EssentialsRoutinePtr EssentialsRoutineAPIModelV1::routineModel() const
{
    auto routine = std::make_shared<EssentialsRoutine>();
    routine->setIdentifier(identifier);
    routine->setTitle(name);
    routine->setShortDescription(shortDescription);
    routine->setLongDescription(longDescription);
    routine->setTotalTimeSeconds(totalTimeSeconds);
    routine->setVideoURL(videoURL);
    QList<EssentialsExercisePtr> records;
    for (const EssentialsExerciseAPIModelV1 &exercise : exercises)
        records.append(exercise.exerciseModel());
    routine->setExercises(records);
    // When no guide was mapped, the default empty guide model yields nullptr, so the routine has
    // no guide.
    routine->setGuide(guide.guideModel());
    return routine;
}

// Class summary

QHash<QString, QString> EssentialsClassSummaryAPIModelV1::JSONKeyPathsByPropertyKey()
{
    auto paths = withServerDates(PTBaseAPIModel::JSONKeyPathsByPropertyKey());
    paths.insert(kIdentifier, QStringLiteral("id"));
    paths.insert(QStringLiteral("name"), QStringLiteral("name"));
    paths.insert(QStringLiteral("releaseDate"), QStringLiteral("release_date"));
    paths.insert(QStringLiteral("artwork"), QStringLiteral("artwork_url"));
    paths.insert(QStringLiteral("programIdentifier"), QStringLiteral("program_id"));
    return paths;
}

std::optional<pt::JsonTransformer>
EssentialsClassSummaryAPIModelV1::JSONTransformerForKey(QByteArrayView key)
{
    if (key == "identifier")
        return requiredIdentifierTransformer();
    // The release date uses the base model's date transformer instead of the default transformer
    // for its key.
    if (key == "releaseDate")
        return _dateTransformer();
    return PTBaseAPIModel::JSONTransformerForKey(key);
}

std::optional<pt::Error>
EssentialsClassSummaryAPIModelV1::validate(const EssentialsClassSummaryAPIModelV1 &m)
{
    return requireIdentifier(m.identifier, "a class summary");
}

EssentialsClassSummaryPtr EssentialsClassSummaryAPIModelV1::classModel() const
{
    auto summary = std::make_shared<EssentialsClassSummary>();
    summary->setIdentifier(identifier);
    summary->setTitle(name);
    summary->setReleaseDate(releaseDate);
    // Only the summary and detail records take the server's createdAt and updatedAt; the guide,
    // exercise and routine records built here do not.
    summary->setServerCreatedAt(createdAt);
    summary->setServerUpdatedAt(updatedAt);
    summary->setArtworkURL(artwork);
    summary->setProgramIdentifier(programIdentifier);
    return summary;
}

// Class detail

QHash<QString, QString> EssentialsClassDetailAPIModelV1::JSONKeyPathsByPropertyKey()
{
    auto paths = withServerDates(PTBaseAPIModel::JSONKeyPathsByPropertyKey());
    paths.insert(kIdentifier, QStringLiteral("id"));
    paths.insert(QStringLiteral("name"), QStringLiteral("name"));
    paths.insert(QStringLiteral("complete"), QStringLiteral("complete"));
    paths.insert(QStringLiteral("desc"), QStringLiteral("description"));
    paths.insert(QStringLiteral("status"), QStringLiteral("status"));
    paths.insert(QStringLiteral("releaseDate"), QStringLiteral("release_date"));
    paths.insert(QStringLiteral("programIdentifier"), QStringLiteral("program_id"));
    // These dotted paths read the id and mode nested under the class's "playlist" object.
    paths.insert(QStringLiteral("playlistIdentifier"), QStringLiteral("playlist.id"));
    paths.insert(QStringLiteral("playlistMode"), QStringLiteral("playlist.mode"));
    paths.insert(QStringLiteral("totalTimeSeconds"), QStringLiteral("total_time"));
    paths.insert(QStringLiteral("artwork"), QStringLiteral("artwork_url"));
    paths.insert(QStringLiteral("routines"), QStringLiteral("routines"));
    paths.insert(QStringLiteral("guide"), QStringLiteral("guide"));
    return paths;
}

std::optional<pt::JsonTransformer>
EssentialsClassDetailAPIModelV1::JSONTransformerForKey(QByteArrayView key)
{
    if (key == "identifier")
        return requiredIdentifierTransformer();
    if (key == "releaseDate")
        return _dateTransformer();
    // One routine without a whole-number id fails the list, so the class keeps no routines at all.
    // An exercise without an id only empties that routine's exercise list.
    if (key == "routines")
        return droppableListTransformer<EssentialsRoutineAPIModelV1>();
    if (key == "guide")
        return droppableModelTransformer<EssentialsGuideAPIModelV1>();
    return PTBaseAPIModel::JSONTransformerForKey(key);
}

std::optional<pt::Error>
EssentialsClassDetailAPIModelV1::validate(const EssentialsClassDetailAPIModelV1 &m)
{
    return requireIdentifier(m.identifier, "a class");
}

EssentialsClassPtr EssentialsClassDetailAPIModelV1::classModel() const
{
    auto record = std::make_shared<EssentialsClass>();
    record->setIdentifier(identifier);
    record->setTitle(name);
    record->setComplete(complete);
    record->setStatus(status);
    record->setReleaseDate(releaseDate);
    record->setProgramIdentifier(programIdentifier);
    record->setPlaylistIdentifier(playlistIdentifier);
    record->setPlaylistMode(playlistMode);
    record->setTotalTimeSeconds(totalTimeSeconds);
    record->setArtworkURL(artwork);
    record->setServerCreatedAt(createdAt);
    record->setServerUpdatedAt(updatedAt);
    // Routines keep the server's order. Each one carries its exercises and guide, converted by
    // routineModel.
    QList<EssentialsRoutinePtr> records;
    for (const EssentialsRoutineAPIModelV1 &routine : routines) {
        if (auto converted = routine.routineModel())
            records.append(converted);
    }
    record->setRoutines(records);
    // As with a routine, a class whose guide was absent or dropped gets a null guide.
    record->setGuide(guide.guideModel());
    return record;
}
