/*
 * Builds the JSON the fake brand server returns for class details and playlists, and writes
 * summaries, classes and an entitled account straight into the record store for tests to start
 * from. classDetailJson derives every routine, exercise, column and guide of a class from its
 * ClassSpec, while playlistJson supplies the tracks that the detail's playlist id points to.
 * requestPaths and rows read back what the server was asked for and how many rows a test database
 * table holds.
 */
#pragma once

#include "Services/Account/Account.h"
#include "Services/Account/SecureDataService.h"
#include "Services/Account/Subscription/Subscription.h"
#include "SummarySync/SyncTestSupport.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"

// Class details and playlists as the fake server sends them, and stored records to start from.
namespace detailtest {

using synctest::day;
using synctest::iso;

// Defaults describe class 7, updated on day 10, with routines 701 to 703, complete and tied to
// playlist 12; tests change single fields with designated initialisers.
struct ClassSpec
{
    int id = 7;
    QDateTime updated = day(10);
    QString title = QStringLiteral("Server title");
    QList<int> routines{701, 702, 703};
    bool complete = true;
    int playlist = 12; // 0: none
    // Empty leaves artwork_url out of the detail.
    QString artwork{};
};

// Routine r holds exercises r*10+1 and r*10+2, with two and three columns; odd routines carry
// a guide.
inline QJsonObject classDetailJson(const ClassSpec &spec)
{
    QJsonArray routines;
    for (int routine : spec.routines) {
        QJsonArray exercises;
        // Routine 701 yields exercise 7011 with columns "Move 1" and "1 reps", and 7012 with "Move
        // 2", "2 reps" and "Rest": five columns per routine, fifteen for the default three.
        for (int e = 1; e <= 2; ++e) {
            QJsonArray columns{QStringLiteral("Move %1").arg(e), QStringLiteral("%1 reps").arg(e)};
            if (e == 2)
                columns.append(QStringLiteral("Rest"));
            exercises.append(QJsonObject{{"id", routine * 10 + e}, {"exercise_cols", columns}});
        }
        QJsonObject object{{"id", routine},
                           {"name", QStringLiteral("Round %1").arg(routine)},
                           {"total_time", 300},
                           {"exercises", exercises}};
        if (routine % 2 == 1)
            object.insert("guide",
                          QJsonObject{{"name", "Routine tips"}, {"description", "<p>Go</p>"}});
        routines.append(object);
    }
    // program_id 11 matches the program the store helpers write; release and creation dates stay
    // at day 1, and only updated_at follows the spec.
    QJsonObject detail{
        {"id", spec.id},
        {"name", spec.title},
        {"complete", spec.complete},
        {"status", "PUBLISHED"},
        {"release_date", iso(day(1))},
        {"created_at", iso(day(1))},
        {"updated_at", iso(spec.updated)},
        {"program_id", 11},
        {"total_time", 1800},
        {"routines", routines},
        {"guide", QJsonObject{{"name", "Class tips"}, {"description", "<p>Hi</p>"}}}};
    if (!spec.artwork.isEmpty())
        detail.insert("artwork_url", spec.artwork);
    // Only the id and mode go in the detail; the tracks come from the separate playlist fixture.
    if (spec.playlist != 0)
        detail.insert("playlist", QJsonObject{{"id", spec.playlist}, {"mode", "INTEGRATED"}});
    return detail;
}

inline QJsonObject playlistJson(int id, const QString &base, int trackCount = 3)
{
    QJsonArray tracks;
    // Track t gets identifier 500 + t and a file of 1000 * t bytes, so a fourth track is 504 with
    // track-4.mp3.
    for (int t = 1; t <= trackCount; ++t) {
        tracks.append(
            QJsonObject{{"id", 500 + t},
                        {"title", QStringLiteral("Track %1").arg(t)},
                        {"artist", "Studio"},
                        {"time", 180},
                        {"audio_url", base + QStringLiteral("/media/track-%1.mp3").arg(t)},
                        {"file_size_bytes", 1000 * t}});
    }
    return QJsonObject{{"id", id}, {"name", "Mix"}, {"mode", "INTEGRATED"}, {"tracks", tracks}};
}

inline bool storeSummary(int id, const QDateTime &updated, const QDateTime &released = day(1))
{
    // An existing summary with the same key is updated rather than duplicated, so calling this
    // again only moves its dates.
    auto summary =
        pt::RecordStore::instanceWithPrimaryKey<EssentialsClassSummary>(QString::number(id));
    if (!summary)
        summary = pt::RecordStore::make<EssentialsClassSummary>();
    summary->setIdentifier(QString::number(id));
    summary->setTitle(QStringLiteral("Summary"));
    summary->setReleaseDate(released);
    summary->setProgramIdentifier(QStringLiteral("11"));
    summary->setServerCreatedAt(released);
    summary->setServerUpdatedAt(updated);
    return summary->save() == pt::SaveResult::Succeeded; // inserted or updated
}

inline bool storeClass(int id, const QDateTime &updated, bool complete,
                       const QString &title = QStringLiteral("Stored title"))
{
    // Unlike storeSummary, no stored record is looked up first.
    auto record = pt::RecordStore::make<EssentialsClass>();
    record->setIdentifier(QString::number(id));
    record->setTitle(title);
    record->setComplete(complete);
    record->setStatus(QStringLiteral("PUBLISHED"));
    record->setProgramIdentifier(QStringLiteral("11"));
    record->setReleaseDate(day(1));
    record->setServerCreatedAt(day(1));
    record->setServerUpdatedAt(updated);
    return record->save() == pt::SaveResult::Succeeded;
}

// A signed-in member whose membership allows the class content.
inline bool entitle()
{
    auto account = pt::RecordStore::make<Account>();
    account->setIdentifier(QStringLiteral("1"));
    account->setAccount(QStringLiteral("member@example.com"));
    account->setCustomerIdentifier(QStringLiteral("42"));
    account->setServerCreatedAt(day(1));
    account->setServerUpdatedAt(day(1));
    // A failed encryption leaves an empty token instead of failing the helper.
    account->setEncryptedAuthenticationToken(SecureDataService::shared()
                                                 .encryptPlaintextError(QStringLiteral("token"))
                                                 .value_or(QByteArray()));
    auto subscription = pt::RecordStore::make<Subscription>();
    subscription->setIdentifier(QStringLiteral("1"));
    subscription->setStatus(QStringLiteral("ACTIVE"));
    subscription->setExpiry(day(4000));
    subscription->setServerTime(day(1));
    // The && skips the subscription save when the account save fails.
    return account->save() == pt::SaveResult::Succeeded &&
           subscription->save() == pt::SaveResult::Succeeded;
}

inline QStringList requestPaths(const pt::brandserver::BrandServer &server)
{
    QStringList paths;
    for (const auto &request : server.requests())
        paths.append(request.path);
    return paths;
}

inline int rows(const char *table)
{
    return EssentialsTestDatabase::rowCount(QString::fromLatin1(table));
}

} // namespace detailtest
