// The demo brand's content as the fake server serves it to `scripts/run`: every address the
// fixtures name answers, and the catalogue holds what a member's tour through the screens needs.
#include "DemoAddresses.h"
#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/EssentialsCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <httplib.h>

using namespace pt::brandserver;

namespace {

// Missing fixtures or keys give an empty array rather than failing, so callers that need content
// must check for emptiness themselves.
QJsonArray listOf(BrandServer &server, const QString &fixture, const QString &key)
{
    return server.fixtures().value(fixture).toObject().value(key).toArray();
}

// Indexes a fixture list by its integer "id". A duplicate id keeps the later entry, because
// QHash::insert replaces the earlier one.
QHash<qint64, QJsonObject> byId(const QJsonArray &list)
{
    QHash<qint64, QJsonObject> map;
    for (const QJsonValue &value : list)
        map.insert(value[QStringLiteral("id")].toInteger(), value.toObject());
    return map;
}

// The number of columns an exercise row of each template shows.
const QHash<QString, int> kColumnsOfTemplate{{QStringLiteral("TEMPLATE_A"), 2},
                                             {QStringLiteral("TEMPLATE_B"), 3},
                                             {QStringLiteral("TEMPLATE_C"), 4},
                                             {QStringLiteral("TEMPLATE_D"), 7}};

} // namespace

class TestDemoContent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any test. If the server fails to start, the whole test case stops, since
    // every other slot except the generated one depends on m_server answering.
    void initTestCase() { QVERIFY(m_server.start()); }

    // Collects media addresses from the four fixture documents, one data row per address, and
    // names each row by its path.
    void everyAddressIsServed_data()
    {
        QTest::addColumn<QString>("path");
        QList<QJsonValue> documents;
        for (const char *fixture : {"essentials", "playlists", "programs", "members"})
            documents.append(m_server.fixtures().value(QString::fromLatin1(fixture)));
        for (const QString &path : demo::addressesIn(documents))
            QTest::newRow(qPrintable(path)) << path;
    }
    // The type follows the name, and the body is a file of that type, not an error page.
    void everyAddressIsServed()
    {
        QFETCH(QString, path);
        // contentType is matched against the reply header. magic must open the body. inHeader must
        // appear somewhere in its first 64 bytes.
        struct Format
        {
            std::string contentType;
            QByteArray magic;
            QByteArray inHeader;
        };
        // Static so the table is built once across all data rows. Only these three suffixes are
        // accepted.
        static const QHash<QString, Format> formats{
            {QStringLiteral("png"), {"image/png", QByteArray("\x89PNG\r\n\x1a\n", 8), {}}},
            {QStringLiteral("webm"), {"video/webm", QByteArray("\x1a\x45\xdf\xa3", 4), "webm"}},
            {QStringLiteral("wav"), {"audio/wav", "RIFF", "WAVE"}},
        };
        httplib::Client client("127.0.0.1", m_server.port());
        const auto reply = client.Get(path.toStdString());
        QVERIFY(reply);
        QCOMPARE(reply->status, 200);
        // Takes the text after the last dot. A path with no dot yields the whole path, which then
        // fails the lookup below.
        const QString suffix = path.section(QLatin1Char('.'), -1);
        QVERIFY2(formats.contains(suffix), "a kind of file the demo does not use");
        const Format &format = formats.value(suffix);
        QCOMPARE(reply->get_header_value("Content-Type"), format.contentType);
        const QByteArray body = QByteArray::fromStdString(reply->body);
        QVERIFY(body.startsWith(format.magic));
        // Checking a second marker near the start separates files that share an opening, such as
        // RIFF, by their declared kind.
        QVERIFY(body.left(64).contains(format.inHeader));
    }

    // A class names a program and a playlist the server has, and agrees with them: the routine
    // pages lay exercises out by the program's template, and the class detail pairs routines
    // with tracks only when the class's copy of the mode and the track count fit.
    void classesAgreeWithProgramsAndPlaylists()
    {
        // The ID maps let each class resolve its program and playlist without rescanning the
        // lists.
        const auto programs = byId(listOf(m_server, "programs", "programs"));
        const auto playlists = byId(listOf(m_server, "playlists", "playlists"));
        const QJsonArray classes = listOf(m_server, "essentials", "classes");
        // An empty list would let the loop pass trivially, so the fixture must hold at least one
        // class.
        QVERIFY(!classes.isEmpty());
        for (const QJsonValue &value : classes) {
            const QJsonObject detail = value.toObject();
            const QByteArray name = detail[QStringLiteral("name")].toString().toUtf8();
            const qint64 programId = detail[QStringLiteral("program_id")].toInteger();
            QVERIFY2(programs.contains(programId), name);
            const QJsonObject program = programs.value(programId);
            QCOMPARE(program[QStringLiteral("master_template")].toString(),
                     QStringLiteral("ESSENTIALS"));
            // A program whose template_key is not in kColumnsOfTemplate gets 0 here, and the check
            // below fails. For example, TEMPLATE_C gives 4 columns.
            const int columns =
                kColumnsOfTemplate.value(program[QStringLiteral("template_key")].toString());
            QVERIFY2(columns > 0, name);

            const QJsonArray routines = detail[QStringLiteral("routines")].toArray();
            for (const QJsonValue &routine : routines) {
                for (const QJsonValue &exercise : routine[QStringLiteral("exercises")].toArray()) {
                    const QJsonArray cols = exercise[QStringLiteral("exercise_cols")].toArray();
                    // Divider rows are exempt. Every other exercise must carry exactly as many
                    // exercise_cols as its program's template. With TEMPLATE_D, that means 7
                    // columns per non-divider exercise.
                    QVERIFY2(
                        exercise[QStringLiteral("style")][QStringLiteral("divider")].toBool() ||
                            cols.size() == columns,
                        name);
                }
            }

            const QJsonObject playlistRef = detail[QStringLiteral("playlist")].toObject();
            // Classes without a playlist still had their routines checked above. Only the playlist
            // comparisons are skipped.
            if (playlistRef.isEmpty())
                continue;
            const qint64 playlistId = playlistRef[QStringLiteral("id")].toInteger();
            QVERIFY2(playlists.contains(playlistId), name);
            const QJsonObject playlist = playlists.value(playlistId);
            // The class keeps its own copy of the mode, and it must equal the playlist's mode.
            QCOMPARE(playlistRef[QStringLiteral("mode")], playlist[QStringLiteral("mode")]);
            // Integrated playlists pair tracks with routines one to one, so 5 routines need
            // exactly 5 tracks. Other modes are not held to a count.
            if (playlist[QStringLiteral("mode")] == QStringLiteral("INTEGRATED"))
                QCOMPARE(playlist[QStringLiteral("tracks")].toArray().size(), routines.size());
        }
        // Archived entries are not checked against the template table, only for naming a known
        // program.
        for (const QJsonValue &retired : listOf(m_server, "essentials", "archived"))
            QVERIFY(programs.contains(retired[QStringLiteral("program_id")].toInteger()));
    }

    // A generated catalogue (scripts/run with PT_DEMO_CLASSES) is larger than the playlist
    // fixture: every class that names a playlist can still fetch it, in the class's mode, with a
    // track per routine where the two are paired; a playlist no class names is refused.
    void generatedClassesFetchTheirPlaylists()
    {
        // A separate server keeps the generated catalogue from replacing m_server's essentials
        // fixture, which the other tests read. The fixture is set before start.
        BrandServer server;
        const QJsonObject catalogue = EssentialsCatalogue::generate(130);
        server.fixtures().set(QStringLiteral("essentials"), catalogue);
        QVERIFY(server.start());
        httplib::Client client("127.0.0.1", server.port());
        int fetched = 0;
        for (const QJsonValue &value : catalogue[QStringLiteral("classes")].toArray()) {
            const QJsonObject detail = value.toObject();
            const QByteArray name = detail[QStringLiteral("name")].toString().toUtf8();
            const QJsonObject playlistRef = detail[QStringLiteral("playlist")].toObject();
            if (playlistRef.isEmpty())
                continue;
            const qint64 playlistId = playlistRef[QStringLiteral("id")].toInteger();
            const auto reply = client.Get("/playlists/" + std::to_string(playlistId));
            // Each request goes over HTTP, so this checks the server's routing for playlist ids it
            // was never given as fixtures.
            QVERIFY2(reply && reply->status == 200, name);
            const QJsonObject answer =
                QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
            // Replies are wrapped in an envelope: "result" reports success, and "response" holds
            // the playlist.
            QVERIFY2(answer[QStringLiteral("result")].toBool(), name);
            const QJsonObject playlist = answer[QStringLiteral("response")].toObject();
            QCOMPARE(playlist[QStringLiteral("id")].toInteger(), playlistId);
            QCOMPARE(playlist[QStringLiteral("mode")], playlistRef[QStringLiteral("mode")]);
            // An empty track list would fail even in non-integrated modes, so every fetched
            // playlist must have music.
            QVERIFY2(!playlist[QStringLiteral("tracks")].toArray().isEmpty(), name);
            if (playlist[QStringLiteral("mode")] == QStringLiteral("INTEGRATED"))
                QCOMPARE(playlist[QStringLiteral("tracks")].toArray().size(),
                         detail[QStringLiteral("routines")].toArray().size());
            ++fetched;
        }
        QVERIFY(fetched > 100);
        // Refusal comes as HTTP 200 with result false, not as an error status. That is why the
        // status and the flag are checked separately.
        const auto unnamed = client.Get("/playlists/5000");
        QVERIFY(unnamed && unnamed->status == 200);
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(unnamed->body))
                     .object()[QStringLiteral("result")],
                 QJsonValue(false));
    }

    // What a person is shown on the tour: for every template a complete class whose music
    // plays with its routines and whose routines have videos, and a class with an open playlist.
    void catalogueCoversTheTour()
    {
        const auto programs = byId(listOf(m_server, "programs", "programs"));
        const auto playlists = byId(listOf(m_server, "playlists", "playlists"));
        QSet<QString> templatesWithIntegratedMusic;
        int openPlaylists = 0;
        for (const QJsonValue &value : listOf(m_server, "essentials", "classes")) {
            const QJsonObject detail = value.toObject();
            // A class with no playlist, or with an id the fixture lacks, gets an empty object
            // here. Its mode is then neither OPEN nor INTEGRATED, so it counts toward nothing.
            const QJsonObject playlist = playlists.value(
                detail[QStringLiteral("playlist")][QStringLiteral("id")].toInteger());
            const QJsonArray routines = detail[QStringLiteral("routines")].toArray();
            const bool everyRoutineHasVideo =
                std::all_of(routines.begin(), routines.end(), [](const QJsonValue &routine) {
                    return !routine[QStringLiteral("video_url")].toString().isEmpty();
                });
            const QString mode = playlist[QStringLiteral("mode")].toString();
            // An open playlist counts only if it actually has tracks to play.
            if (mode == QLatin1String("OPEN") &&
                !playlist[QStringLiteral("tracks")].toArray().isEmpty())
                ++openPlaylists;
            // A class qualifies for its template only if all four conditions hold together:
            // integrated music, complete, non-empty routines, and every routine with a video.
            if (mode == QLatin1String("INTEGRATED") &&
                detail[QStringLiteral("complete")].toBool() && everyRoutineHasVideo &&
                !routines.isEmpty()) {
                const QJsonObject program =
                    programs.value(detail[QStringLiteral("program_id")].toInteger());
                templatesWithIntegratedMusic.insert(
                    program[QStringLiteral("template_key")].toString());
            }
        }
        // This is set equality, so each of the four templates needs at least one qualifying class,
        // and a qualifying class under any other template key also fails the comparison.
        QCOMPARE(templatesWithIntegratedMusic,
                 QSet<QString>(kColumnsOfTemplate.keyBegin(), kColumnsOfTemplate.keyEnd()));
        QVERIFY(openPlaylists > 0);
    }

    // One member may open every class; the other is shown the programs' unlock content.
    void membersSignInWithTheirMembership_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("status");
        // The two rows expect the ACTIVE and EXPIRED membership statuses respectively.
        QTest::newRow("member") << "demo@pulsetide.test"
                                << "pulsetide-demo"
                                << "ACTIVE";
        QTest::newRow("lapsed member") << "lapsed@pulsetide.test"
                                       << "pulsetide-lapsed"
                                       << "EXPIRED";
    }
    void membersSignInWithTheirMembership()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, status);
        httplib::Client client("127.0.0.1", m_server.port());
        const QJsonObject credentials{{QStringLiteral("email"), email},
                                      {QStringLiteral("password"), password}};
        // Credentials go as a JSON body. The token comes back inside the "user" object of the
        // reply.
        const auto signIn = client.Post("/auth", QJsonDocument(credentials).toJson().toStdString(),
                                        "application/json");
        QVERIFY(signIn);
        const QJsonObject user = QJsonDocument::fromJson(QByteArray::fromStdString(signIn->body))
                                     .object()[QStringLiteral("user")]
                                     .toObject();
        const std::string token = user[QStringLiteral("token")].toString().toStdString();
        QVERIFY(!token.empty());
        // The token travels in a TOKEN request header. The subscription detail is read from the
        // "subscription" object of the reply.
        const auto membership = client.Get("/subscriptions/detail", {{"TOKEN", token}});
        QVERIFY(membership);
        const QJsonObject subscription =
            QJsonDocument::fromJson(QByteArray::fromStdString(membership->body))
                .object()[QStringLiteral("subscription")]
                .toObject();
        QCOMPARE(subscription[QStringLiteral("status")].toString(), status);
    }

private:
    // Started once in initTestCase and shared by every test except
    // generatedClassesFetchTheirPlaylists.
    BrandServer m_server; // the demo brand's own fixtures and media
};

// Runs the tests without a GUI application object. The moc include supplies the meta-object code
// that Q_OBJECT needs in a single-file test.
QTEST_GUILESS_MAIN(TestDemoContent)
#include "tst_democontent.moc"
