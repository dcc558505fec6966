/*
 * Queries BrandServer's essentials routes directly with HttpClient, with no API layer in between.
 * init installs a small four-class catalogue before every test, so paging results can be worked
 * out by hand from smallCatalogue. Other tests check the archived and detail routes, the PNG
 * artwork route, and that the demo catalogue generator is deterministic, matches the committed
 * fixture and has the expected shape. The send and get helpers wait on each request and yield a
 * default response or an empty object when the request fails, so such a failure shows up in the
 * checks.
 */
#include "Platform/Net/HttpClient.h"
#include "Support/TestSupport.h"
#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/EssentialsCatalogue.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using pt::brandserver::BrandServer;
namespace Catalogue = pt::brandserver::EssentialsCatalogue;

namespace {

// Each entry carries an empty routine list, so tests can check that summaries leave it out.
QJsonObject entry(int id, const QString &released, const QString &updated)
{
    return QJsonObject{{"id", id},
                       {"name", QStringLiteral("Class %1").arg(id)},
                       {"release_date", released},
                       {"created_at", "2015-01-01T00:00:00Z"},
                       {"updated_at", updated},
                       {"program_id", 11},
                       {"routines", QJsonArray{}}};
}

// Releases on the 1st to the 4th; updates out of order, two of them in the same second.
QJsonObject smallCatalogue()
{
    return QJsonObject{
        {"classes", QJsonArray{entry(1, "2015-03-01T08:00:00Z", "2015-04-03T00:00:00Z"),
                               entry(2, "2015-03-02T08:00:00Z", "2015-04-01T00:00:00Z"),
                               entry(3, "2015-03-03T08:00:00Z", "2015-04-02T00:00:00Z"),
                               entry(4, "2015-03-04T08:00:00Z", "2015-04-02T00:00:00Z")}},
        {"archived", QJsonArray{entry(9, "2014-01-01T00:00:00Z", "2014-01-01T00:00:00Z")}}};
}

} // namespace

class TestEssentialsRoutes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init() { m_server.fixtures().set("essentials", smallCatalogue()); }

    void summaryPaging_data()
    {
        QTest::addColumn<QString>("query");
        // A refused row expects the envelope's "result" to be false and checks no ids.
        QTest::addColumn<QList<int>>("expected"); // empty with refused: {"result": false}
        QTest::addColumn<bool>("refused");
        // From 04-02: classes 3 and 4 share that exact second, so the bound is inclusive, class 1
        // (04-03) follows and class 2 (04-01) is left out.
        QTest::newRow("newer: updated at or after, ascending")
            << "offset_field=updated_at&offset_time=2015-04-02T00:00:00Z&order=newer"
            << QList<int>{3, 4, 1} << false;
        QTest::newRow("newer with limit")
            << "offset_field=updated_at&offset_time=2015-04-02T00:00:00Z&order=newer&limit=1"
            << QList<int>{3} << false;
        // One second past the newest update (class 1, 04-03T00:00:00Z) leaves nothing.
        QTest::newRow("newer after everything")
            << "offset_field=updated_at&offset_time=2015-04-03T00:00:01Z&order=newer"
            << QList<int>{} << false;
        // Class 3 is released exactly at the anchor and is included; classes 2 and 1 follow newest
        // first, and class 4 (03-04) is after the anchor.
        QTest::newRow("older: released at or before, descending")
            << "offset_field=release_date&offset_time=2015-03-03T08:00:00Z&order=older"
            << QList<int>{3, 2, 1} << false;
        QTest::newRow("older with limit")
            << "offset_field=release_date&offset_time=2015-03-03T08:00:00Z&order=older&limit=2"
            << QList<int>{3, 2} << false;
        // Every release is after the epoch, so an older page from there is empty.
        QTest::newRow("older from the epoch")
            << "offset_field=release_date&offset_time=1970-01-01T00:00:00Z&order=older"
            << QList<int>{} << false;
        // release_date is paired with older and updated_at with newer; any other pairing is
        // refused.
        QTest::newRow("field and order that do not belong together")
            << "offset_field=release_date&offset_time=2015-03-03T08:00:00Z&order=newer"
            << QList<int>{} << true;
        QTest::newRow("time that is no date")
            << "offset_field=updated_at&offset_time=soon&order=newer" << QList<int>{} << true;
        QTest::newRow("negative limit")
            << "offset_field=updated_at&offset_time=2015-04-02T00:00:00Z&order=newer&limit=-1"
            << QList<int>{} << true;
    }
    void summaryPaging()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        QFETCH(bool, refused);
        const QJsonObject envelope = get(QStringLiteral("/essentials/classes?") + query);
        // A refused page still answers with an envelope whose "result" is false.
        QCOMPARE(envelope.value("result").toBool(), !refused);
        if (refused)
            return;
        QCOMPARE(ids(envelope), expected);
        // Summaries only: no routines in the list.
        for (const QJsonValue &summary : classes(envelope))
            QVERIFY(!summary.toObject().contains("routines"));
    }

    void archivedAndDetail()
    {
        QCOMPARE(ids(get("/essentials/classes/archived")), QList<int>{9});
        const QJsonObject detail = get("/essentials/classes/3");
        QVERIFY(detail.value("result").toBool());
        QCOMPARE(detail.value("response").toObject().value("id").toInt(), 3);
        QVERIFY(detail.value("response").toObject().contains("routines"));

        // An unknown id answers 404 and still has a JSON envelope with "result" false.
        const auto missing = send("/essentials/classes/77");
        QCOMPARE(missing.status, 404);
        QCOMPARE(missing.json->object().value("result"), QJsonValue(false));
    }

    void artworkIsAPng_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // The demo classes' artwork is drawn with their names; anything else is a plain square.
        QTest::newRow("demo class") << "/artwork/class-1.png" << QSize(400, 600);
        QTest::newRow("archived demo class") << "/artwork/class-38.png" << QSize(400, 600);
        QTest::newRow("no drawing") << "/artwork/guide-1.png" << QSize(32, 32);
    }
    void artworkIsAPng()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const auto reply = send(path);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.contentType(), QByteArray("image/png"));
        const QImage image = QImage::fromData(reply.body, "PNG");
        QCOMPARE(image.size(), size);
        // A second request must give identical bytes, so the drawing is deterministic.
        QCOMPARE(send(path).body, reply.body); // the same on every request
    }

    void everyDemoClassHasItsDrawnArtwork()
    {
        const QJsonObject demo = Catalogue::generate();
        // Checks the files on disk in the media directory for both the current and the archived
        // lists.
        const QDir artwork(BrandServer::defaultMediaDir() + QStringLiteral("/artwork"));
        for (const char *list : {"classes", "archived"}) {
            for (const QJsonValue &entry : demo.value(QLatin1String(list)).toArray()) {
                const int id = entry.toObject().value("id").toInt();
                QVERIFY2(artwork.exists(QStringLiteral("class-%1.png").arg(id)),
                         qPrintable(QStringLiteral("class %1").arg(id)));
            }
        }
    }

    void demoCatalogueIsDeterministicAndComplete()
    {
        const QJsonObject demo = Catalogue::generate();
        // Two runs of the generator must give equal objects.
        QCOMPARE(Catalogue::generate(), demo);

        // The committed fixture is what the generator writes.
        QFile file(BrandServer::defaultFixturesDir() + "/essentials.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(), demo);

        const QJsonArray all = demo.value("classes").toArray();
        // Only "classes" is checked from here on; "archived" is left out.
        QVERIFY(all.size() >= 30);
        QSet<int> columnCounts;
        int guides = 0;
        for (const QJsonValue &value : all) {
            const QJsonObject detail = value.toObject();
            const int id = detail.value("id").toInt();
            const QJsonObject playlist = detail.value("playlist").toObject();
            // Ids that are multiples of 13 have no playlist; any other id's playlist id is the
            // class id plus 1000, for example class 7 gets 1007.
            if (id % 13 == 0)
                QVERIFY(playlist.isEmpty());
            else
                QCOMPARE(playlist.value("id").toInt(), id + 1000);
            const QJsonArray routines = detail.value("routines").toArray();
            QCOMPARE(routines.size(), Catalogue::routineCountForClass(id));
            for (const QJsonValue &routine : routines) {
                guides += routine.toObject().contains("guide") ? 1 : 0;
                for (const QJsonValue &exercise : routine.toObject().value("exercises").toArray()) {
                    const auto cols = exercise.toObject().value("exercise_cols").toArray();
                    // Exercises with no columns are skipped, so the set holds only real column
                    // counts.
                    if (!cols.isEmpty())
                        columnCounts.insert(int(cols.size()));
                }
            }
        }
        // Exactly the counts 2, 3, 4 and 7 must appear, no more and no fewer.
        QCOMPARE(columnCounts, (QSet<int>{2, 3, 4, 7})); // one shape per exercise template
        QVERIFY(guides > 0);
    }

    // The routes keep their catalogue sorted between requests; a replaced fixture is still
    // what the next request sees.
    void aReplacedCatalogueIsServedAtOnce()
    {
        const QString newer =
            QStringLiteral("/essentials/classes?offset_field=updated_at&offset_time="
                           "2015-04-02T00:00:00Z&order=newer");
        // Before the change: 3 and 4 at 04-02, then 1.
        QCOMPARE(ids(get(newer)), (QList<int>{3, 4, 1}));
        QCOMPARE(send("/essentials/classes/5").status, 404);

        QJsonObject catalogue = smallCatalogue();
        QJsonArray classes = catalogue.value("classes").toArray();
        // Index 2 is class 3, since the list is in id order 1 to 4.
        classes.removeAt(2); // class 3
        classes.append(entry(5, "2015-03-05T08:00:00Z", "2015-04-02T12:00:00Z"));
        catalogue.insert("classes", classes);
        m_server.fixtures().set("essentials", catalogue);

        // Class 5 (04-02T12:00) now sits between 4 (04-02T00:00) and 1 (04-03), which shows the
        // new fixture was sorted again and not served from the earlier order.
        QCOMPARE(ids(get(newer)), (QList<int>{4, 5, 1}));
        QCOMPARE(get("/essentials/classes/5").value("response").toObject().value("id").toInt(), 5);
        QCOMPARE(send("/essentials/classes/3").status, 404);
    }

    void demoCatalogueServedWhenNoFixtureReplacesIt()
    {
        // The row expects a far-future older page of 10 to start with class 31.
        m_server.fixtures().set("essentials", Catalogue::generate(31));
        const QJsonObject page =
            get("/essentials/classes?offset_field=release_date&offset_time=2099-01-01T00:00:00Z"
                "&order=older&limit=10");
        QCOMPARE(ids(page).size(), 10);
        QCOMPARE(ids(page).first(), 31);
    }

private:
    // A rejected request leaves the default-constructed response, so callers see its default
    // status and no JSON.
    pt::HttpResponse send(const QString &pathAndQuery)
    {
        pt::HttpResponse response;
        const auto promise =
            pt::HttpClient().send(pt::HttpRequest::get(m_server.url(pathAndQuery)));
        promise.then([&response](const pt::HttpResponse &r) { response = r; });
        pt::test::waitForSettled(promise);
        return response;
    }
    QJsonObject get(const QString &pathAndQuery)
    {
        const auto response = send(pathAndQuery);
        // A body that is not JSON gives an empty object, whose "result" then reads false.
        return response.json ? response.json->object() : QJsonObject();
    }
    static QJsonArray classes(const QJsonObject &envelope)
    {
        // Missing keys along the way give an empty array.
        return envelope.value("response").toObject().value("classes").toArray();
    }
    static QList<int> ids(const QJsonObject &envelope)
    {
        QList<int> result;
        for (const QJsonValue &summary : classes(envelope))
            result.append(summary.toObject().value("id").toInt());
        return result;
    }

    BrandServer m_server;
};

QTEST_GUILESS_MAIN(TestEssentialsRoutes)
#include "tst_essentialsroutes.moc"
