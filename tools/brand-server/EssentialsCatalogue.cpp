/*
 * Builds the demo Essentials catalogue as JSON purely from class ids, so the same class count
 * always yields the same document, and draws one-colour PNG images byte by byte. generate calls
 * classDetail for every id. classDetail derives dates, template, program and playlist from the id,
 * and calls routine for each round, which calls exerciseColumns and guide. summaryOf cuts a detail
 * down to the list fields, and solidPng frames its chunks with appendChunk, which signs each one
 * with crc32.
 */
#include "tools/brand-server/EssentialsCatalogue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <QtEndian>

namespace pt::brandserver::EssentialsCatalogue {

namespace {

const QString kBase = QStringLiteral("{{base}}");
// Picked by (id - 1) % 12, so class 13 is "Power 13", named like class 1.
const char *const kNames[] = {"Power",   "Flow",   "Core",  "Sprint", "Balance", "Endurance",
                              "Stretch", "Ignite", "Tempo", "Summit", "Pulse",   "Rise"};
const char *const kMoves[] = {
    "Squat",    "Lunge",        "Push-up",          "Plank", "Burpee", "Row",
    "Deadlift", "Jumping jack", "Mountain climber", "Bridge"};
// Programs 11 to 14 of the demo brand (programs.json) use templates A to D, in this order.
const int kPrograms[] = {11, 12, 13, 14};
// Columns per exercise row for templates A to D, counting the move itself as the first column.
const int kColumnsOfTemplate[] = {2, 3, 4, 7};

QString iso(const QDateTime &date)
{
    // Converted to UTC first, so the literal Z suffix holds whatever zone the date carries.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

// Every class guide plays one clip and every routine guide another (media/videos).
QJsonObject guide(const QString &owner, int id, bool withArtwork, const QString &videoName)
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), QStringLiteral("About ") + owner},
        {QStringLiteral("description"),
         QStringLiteral("<p>How to get the most out of <b>%1</b>.</p>").arg(owner)},
        {QStringLiteral("video_url"), kBase + QStringLiteral("/media/videos/") + videoName}};
    if (withArtwork)
        object.insert(QStringLiteral("artwork_url"),
                      kBase + QStringLiteral("/artwork/guide-%1.png").arg(id));
    return object;
}

// The move name, then columnCount - 1 extras in list order, with all numbers drawn from seed.
// Example: columnCount 2, move 5, seed 50101 gives ["Row", "13 reps"], since 50101 % 8 is 5.
QJsonArray exerciseColumns(int columnCount, int move, int seed)
{
    QJsonArray columns{QString::fromLatin1(kMoves[move % 10])};
    const QStringList extras{QStringLiteral("%1 reps").arg(8 + seed % 8),
                             QStringLiteral("%1 s").arg(20 + (seed % 5) * 10),
                             QStringLiteral("%1 kg").arg(4 + seed % 12),
                             QStringLiteral("Tempo 2-1-2"),
                             QStringLiteral("Rest %1 s").arg(10 + seed % 4 * 5),
                             QStringLiteral("Set %1").arg(1 + seed % 3)};
    for (int i = 1; i < columnCount; ++i)
        columns.append(extras.at((i - 1) % extras.size()));
    return columns;
}

// Ids nest: the routine id is classId * 100 + index + 1 and the exercise id is routine id * 100 +
// e + 1, so class 5's first round is 501 with exercises from 50101. Rounds 0 and 2 get a full
// guide, and only round 0 gets artwork; odd rounds get no guide.
QJsonObject routine(int classId, int index, int templateIndex)
{
    const int id = classId * 100 + index + 1;
    const int columnCount = kColumnsOfTemplate[templateIndex];
    QJsonArray exercises;
    // Three to six rows; class 5, round 0 gets 3 + 5 % 4 = 4.
    const int exerciseCount = 3 + (classId + index) % 4;
    for (int e = 0; e < exerciseCount; ++e) {
        const int exerciseId = id * 100 + e + 1;
        QJsonObject style;
        // With four rows, e = 2 is the divider, e = 1 takes the six-digit shade and e = 3 the
        // alpha one; even rows keep an empty style.
        if (e == exerciseCount / 2) {
            style.insert(QStringLiteral("divider"), true);
        } else if (e % 2 == 1) {
            // Both colour forms the server uses: six digits and eight (alpha first).
            style.insert(QStringLiteral("shade"),
                         (e % 4 == 1) ? QStringLiteral("#f2f2f2") : QStringLiteral("#40ff8000"));
        }
        QJsonObject exercise{{QStringLiteral("id"), exerciseId}, {QStringLiteral("style"), style}};
        if (!style.value(QStringLiteral("divider")).toBool())
            exercise.insert(QStringLiteral("exercise_cols"),
                            exerciseColumns(columnCount, classId + e, exerciseId));
        exercises.append(exercise);
    }
    const QString name = QStringLiteral("Round %1").arg(index + 1);
    // Rounds 2 and 5 have an empty short description rather than none; total_time grows by 60 s
    // per round, starting from 300.
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("short_description"),
         index % 3 == 2 ? QString() : QStringLiteral("Keep a steady pace.")},
        {QStringLiteral("description"), QStringLiteral("Round %1 of the class.").arg(index + 1)},
        {QStringLiteral("total_time"), 300 + 60 * index},
        // One clip per place in the class: "Round 2" plays routine-2.
        {QStringLiteral("video_url"),
         kBase + QStringLiteral("/media/videos/routine-%1.webm").arg(index + 1)},
        {QStringLiteral("exercises"), exercises}};
    // The fifth round's guide is only its clip, with no title, text or picture of its own.
    if (index == 4)
        object.insert(QStringLiteral("guide"),
                      QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("video_url"),
                                   kBase + QStringLiteral("/media/videos/guide-routine.webm")}});
    else if (index % 2 == 0)
        object.insert(QStringLiteral("guide"),
                      guide(name, id, index % 4 == 0, QStringLiteral("guide-routine.webm")));
    return object;
}

// The mode the playlist fixture gives the class's playlist (scripts/generate_demo_playlists.py):
// the class states its copy of it, and the two must agree for the class detail to pair routines
// with tracks.
QString playlistModeForClass(int classId)
{
    // Class 5 gives OPEN, class 6 INTEGRATED and class 7 STANDARD; the cycle repeats every five
    // ids.
    if (classId % 5 == 0)
        return QStringLiteral("OPEN");
    if (classId % 5 == 1)
        return QStringLiteral("INTEGRATED");
    return QStringLiteral("STANDARD");
}

QJsonObject classDetail(int id)
{
    // Every date is an offset from this fixed UTC instant, so the output depends on neither the
    // clock nor the local zone.
    const QDateTime firstRelease(QDate(2015, 1, 5), QTime(8, 0), QTimeZone::utc());
    const QDateTime released = firstRelease.addDays(7 * (id - 1));
    // Every fifth class was edited in the same second as the one before, so the paging sees
    // pages whose boundary date is shared.
    const int editDay = (id % 5 == 0) ? id - 1 : id;
    // Two days and one hour after editDay's release. Class 5 takes editDay 4, so its updated_at
    // equals class 4's exactly.
    const QDateTime updated = firstRelease.addDays(7 * (editDay - 1) + 2).addSecs(3600);
    // Class 5 is back on template A, which means program 11 and two columns.
    const int templateIndex = (id - 1) % 4;

    QJsonArray routines;
    for (int r = 0; r < routineCountForClass(id); ++r)
        routines.append(routine(id, r, templateIndex));

    const QString title =
        QStringLiteral("%1 %2").arg(QString::fromLatin1(kNames[(id - 1) % 12])).arg(id);
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), title},
        {QStringLiteral("complete"), id % 9 != 0},
        {QStringLiteral("description"), QStringLiteral("A class of the demo catalogue.")},
        {QStringLiteral("status"), QStringLiteral("PUBLISHED")},
        {QStringLiteral("release_date"), iso(released)},
        {QStringLiteral("program_id"), kPrograms[templateIndex]},
        {QStringLiteral("total_time"), 1800 + 300 * (id % 4)},
        {QStringLiteral("created_at"), iso(released.addDays(-3))},
        {QStringLiteral("updated_at"), iso(updated)},
        {QStringLiteral("artwork_url"), kBase + QStringLiteral("/artwork/class-%1.png").arg(id)},
        {QStringLiteral("routines"), routines},
        {QStringLiteral("guide"), guide(title, id, true, QStringLiteral("guide-class.webm"))}};
    // Every 13th class lacks the playlist key altogether rather than holding a null.
    if (id % 13 != 0) {
        object.insert(QStringLiteral("playlist"),
                      QJsonObject{{QStringLiteral("id"), id + 1000},
                                  {QStringLiteral("mode"), playlistModeForClass(id)}});
    }
    return object;
}

// The CRC-32 that PNG uses, with an all-ones start and a final complement. 0u - (crc & 1u) is all
// ones when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the big-endian data length, then the type, the data and the CRC of type plus data; the
// length counts the data alone. Exactly four bytes of type are copied.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    QByteArray length(4, '\0');
    qToBigEndian(quint32(data.size()), length.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(typed), crc.data());
    png += length + typed + crc;
}

} // namespace

int routineCountForClass(int classId)
{
    return 3 + classId % 4;
}

// Only keys the detail has are copied, so a missing key is absent from the summary rather than
// null.
QJsonObject summaryOf(const QJsonObject &detail)
{
    QJsonObject summary;
    for (const char *key :
         {"id", "name", "release_date", "created_at", "updated_at", "artwork_url", "program_id"}) {
        const QString name = QString::fromLatin1(key);
        if (detail.contains(name))
            summary.insert(name, detail.value(name));
    }
    return summary;
}

QJsonObject generate(int classCount)
{
    QJsonArray classes;
    for (int id = 1; id <= classCount; ++id)
        classes.append(classDetail(id));
    // Two retired classes that no longer appear in the list.
    QJsonArray archived;
    // Summaries of the two ids right after the last listed class, built by the same generator; for
    // 36 classes these are 37 and 38.
    for (int id : {classCount + 1, classCount + 2}) {
        QJsonObject retired = summaryOf(classDetail(id));
        archived.append(retired);
    }
    return QJsonObject{{QStringLiteral("classes"), classes},
                       {QStringLiteral("archived"), archived}};
}

QByteArray solidPng(int width, int height, quint32 rgb)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // truecolour
    appendChunk(png, "IHDR", header);

    QByteArray rows;
    // One filter byte plus three bytes per pixel in each row: a 32 by 32 image gives 97 bytes a
    // row and 3104 in all.
    rows.reserve((1 + 3 * width) * height);
    for (int y = 0; y < height; ++y) {
        rows.append('\0'); // no filter
        for (int x = 0; x < width; ++x) {
            // Red, green and blue come from bits 16-23, 8-15 and 0-7; any higher bits are ignored.
            rows.append(char((rgb >> 16) & 0xFF));
            rows.append(char((rgb >> 8) & 0xFF));
            rows.append(char(rgb & 0xFF));
        }
    }
    // qCompress writes a zlib stream after a four-byte length of its own.
    appendChunk(png, "IDAT", qCompress(rows).mid(4));
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace pt::brandserver::EssentialsCatalogue
