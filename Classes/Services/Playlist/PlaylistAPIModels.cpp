/*
 * Maps the server's playlist and track JSON onto two gadget models, then turns those into unsaved
 * Playlist and Track records. Each model names the JSON key of every property and picks a
 * transformer per key. The "id" is accepted only as a JSON number, the count fields become
 * unsigned whole numbers, and "tracks" is mapped as a list of track models. model() copies the
 * fields into a record made by the record store and returns nothing when the id did not map. A
 * playlist keeps only the tracks that yielded a record.
 */
#include "Services/Playlist/PlaylistAPIModels.h"

#include "Platform/Storage/RecordStore.h"

#include <cmath>
#include <limits>

namespace {

// Server ids are numbers and are kept as their decimal text. Anything else (a text, null)
// leaves the identifier empty, so the object yields no record.
pt::JsonTransformer numericIdentifierTransformer()
{
    return {[](const std::optional<QJsonValue> &json) -> pt::Result<QVariant> {
                // A missing, text, null or boolean "id" gives an empty value rather than an error,
                // so the mapping goes on and model() later returns null.
                if (!json || !json->isDouble())
                    return QVariant();
                return pt::JsonMapping::valueForType(QMetaType::fromType<QString>(), *json);
            },
            [](const QVariant &value) -> std::optional<QJsonValue> {
                // The reverse direction parses the text back into a 64-bit number, and text that
                // does not parse writes no JSON value.
                bool ok = false;
                const qint64 number = value.toString().toLongLong(&ok);
                return ok ? std::optional<QJsonValue>(QJsonValue(number)) : std::nullopt;
            }};
}

// Counts and sizes are read as unsigned whole numbers, as the server's numbers were always
// taken: a fraction is cut off and a negative number counts as 0, rather than losing the
// whole playlist over one odd value.
pt::JsonTransformer unsignedCountTransformer()
{
    return {[](const std::optional<QJsonValue> &json) -> pt::Result<QVariant> {
                // A missing key leaves the property at its default of 0.
                if (!json)
                    return QVariant();
                // A string or other non-number fails the mapping of the whole object.
                if (!json->isDouble()) {
                    return pt::JsonMapping::makeError(pt::JsonMapping::WrongValueType,
                                                      QStringLiteral("expected a number"));
                }
                const QVariant exact = json->toVariant();
                // A whole number held as a 64-bit integer clamps negatives to 0; for example, -3
                // becomes 0.
                if (exact.typeId() == QMetaType::LongLong)
                    return QVariant::fromValue(quint64(std::max<qint64>(0, exact.toLongLong())));
                const double number = json->toDouble();
                // NaN, infinity and anything at or below zero (such as -0.5) become 0.
                if (!std::isfinite(number) || number <= 0)
                    return QVariant::fromValue(quint64(0));
                // Numbers too large for quint64 saturate at its maximum.
                if (number >= double(std::numeric_limits<quint64>::max()))
                    return QVariant::fromValue(std::numeric_limits<quint64>::max());
                // The conversion truncates, so 12.9 becomes 12.
                return QVariant::fromValue(quint64(number));
            },
            {}};
}

bool isCountProperty(QByteArrayView key)
{
    // These are the five quint64 properties of TrackAPIModelV1.
    return key == "timeInSeconds" || key == "bpm" || key == "playCount" || key == "likesCount" ||
           key == "bytes";
}

} // namespace

QHash<QString, QString> TrackAPIModelV1::JSONKeyPathsByPropertyKey()
{
    // Starts from the base mappings and adds the track keys; note that "timeInSeconds" reads
    // "time" and "bytes" reads "file_size_bytes".
    auto paths = PTBaseAPIModel::JSONKeyPathsByPropertyKey();
    paths.insert(QStringLiteral("identifier"), QStringLiteral("id"));
    paths.insert(QStringLiteral("title"), QStringLiteral("title"));
    paths.insert(QStringLiteral("artist"), QStringLiteral("artist"));
    paths.insert(QStringLiteral("timeInSeconds"), QStringLiteral("time"));
    paths.insert(QStringLiteral("bpm"), QStringLiteral("bpm"));
    paths.insert(QStringLiteral("playCount"), QStringLiteral("play_count"));
    paths.insert(QStringLiteral("likesCount"), QStringLiteral("likes_count"));
    paths.insert(QStringLiteral("genre"), QStringLiteral("genre"));
    paths.insert(QStringLiteral("category"), QStringLiteral("category"));
    paths.insert(QStringLiteral("audioURL"), QStringLiteral("audio_url"));
    paths.insert(QStringLiteral("bytes"), QStringLiteral("file_size_bytes"));
    return paths;
}

std::optional<pt::JsonTransformer> TrackAPIModelV1::JSONTransformerForKey(QByteArrayView key)
{
    // The identifier is checked first so it gets the numeric-id rule, not the count rule.
    if (key == "identifier")
        return numericIdentifierTransformer();
    if (isCountProperty(key))
        return unsignedCountTransformer();
    return PTBaseAPIModel::JSONTransformerForKey(key);
}

TrackPtr TrackAPIModelV1::model() const
{
    if (identifier.isEmpty())
        return nullptr;
    auto track = pt::RecordStore::make<Track>();
    track->setIdentifier(identifier);
    track->setTitle(title);
    track->setArtist(artist);
    // The server's "time" value becomes the track duration.
    track->setDurationSeconds(timeInSeconds);
    track->setBpm(bpm);
    track->setPlayCount(playCount);
    track->setLikesCount(likesCount);
    track->setGenre(genre);
    track->setCategory(category);
    track->setAudioURL(audioURL);
    track->setBytes(bytes);
    return track;
}

QHash<QString, QString> PlaylistAPIModelV1::JSONKeyPathsByPropertyKey()
{
    auto paths = PTBaseAPIModel::JSONKeyPathsByPropertyKey();
    paths.insert(QStringLiteral("identifier"), QStringLiteral("id"));
    // The playlist's title comes from the server's "name" (see model()).
    paths.insert(QStringLiteral("name"), QStringLiteral("name"));
    paths.insert(QStringLiteral("mode"), QStringLiteral("mode"));
    paths.insert(QStringLiteral("tracks"), QStringLiteral("tracks"));
    return paths;
}

std::optional<pt::JsonTransformer> PlaylistAPIModelV1::JSONTransformerForKey(QByteArrayView key)
{
    if (key == "identifier")
        return numericIdentifierTransformer();
    if (key == "tracks")
        return pt::JsonMapper::modelListTransformer<TrackAPIModelV1>();
    return PTBaseAPIModel::JSONTransformerForKey(key);
}

PlaylistPtr PlaylistAPIModelV1::model() const
{
    if (identifier.isEmpty())
        return nullptr;
    auto playlist = pt::RecordStore::make<Playlist>();
    playlist->setIdentifier(identifier);
    playlist->setTitle(name);
    playlist->setMode(mode);
    TrackList records;
    // Room is reserved for every track, though fewer may be appended.
    records.reserve(tracks.size());
    for (const TrackAPIModelV1 &track : tracks) {
        // A track without a numeric id is skipped; the rest keep the server's order.
        if (TrackPtr record = track.model())
            records.append(std::move(record));
    }
    // The tracks are held in memory only and are not stored with the record.
    playlist->setTracks(records);
    return playlist;
}
