#include "Platform/Core/AppPaths.h"
#include "Platform/Core/UserDefaults.h"
#include "Support/DiskFaults.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QLockFile>
#include <QThread>
#include <chrono>
#include <future>
#include <optional>

using namespace pt;

class TestUserDefaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every kind of value the application stores survives a fresh reader of the file.
    void valuesPersist_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("kind");
        QTest::newRow("true") << QVariant(true) << "bool";
        QTest::newRow("false") << QVariant(false) << "bool";
        QTest::newRow("int") << QVariant(42) << "int";
        QTest::newRow("text") << QVariant(QStringLiteral("a, b = c")) << "text";
        QTest::newRow("one-element list") << QVariant(QStringList{"1.0"}) << "list";
        QTest::newRow("list") << QVariant(QStringList{"1.0", "1.1", "2,0"}) << "list";
        QTest::newRow("empty list") << QVariant(QStringList{}) << "list";
    }
    void valuesPersist()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, kind);
        test::TempHome home;
        UserDefaults::standard().setValue(QStringLiteral("v1_key"), value);

        // A second instance reads the file itself: the write reached the disk at once.
        const UserDefaults reader;
        if (kind == QLatin1String("bool"))
            QCOMPARE(reader.boolValue(QStringLiteral("v1_key")), value.toBool());
        else if (kind == QLatin1String("int"))
            QCOMPARE(reader.intValue(QStringLiteral("v1_key")), value.toLongLong());
        else if (kind == QLatin1String("text"))
            QCOMPARE(reader.value(QStringLiteral("v1_key")).toString(), value.toString());
        else
            QCOMPARE(reader.stringList(QStringLiteral("v1_key")), value.toStringList());
    }

    void fileLivesInHomeAndFollowsIt()
    {
        {
            test::TempHome first;
            UserDefaults::standard().setValue(QStringLiteral("v1_allowCellularDownloads"), true);
            QVERIFY(QFile::exists(first.path() + QStringLiteral("/UserDefaults.ini")));
            QVERIFY(
                UserDefaults::standard().boolValue(QStringLiteral("v1_allowCellularDownloads")));
        }
        test::TempHome second;
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("v1_allowCellularDownloads")));
        QVERIFY(!UserDefaults::standard().boolValue(QStringLiteral("v1_allowCellularDownloads")));
    }

    void removeIsPersisted()
    {
        test::TempHome home;
        UserDefaults::standard().setValue(QStringLiteral("v1_autoMusicDownload"), true);
        UserDefaults::standard().remove(QStringLiteral("v1_autoMusicDownload"));
        const UserDefaults reader;
        QVERIFY(!reader.contains(QStringLiteral("v1_autoMusicDownload")));
        QCOMPARE(reader.intValue(QStringLiteral("v1_autoMusicDownload"), -1), qint64(-1));
    }

    // An options file with lines the reader cannot make sense of (edited by hand, or by another
    // program): what can be read is, and changes are kept and stored as ever, once the event
    // loop has run too; the next start reads them.
    void aFileWithDamagedLinesTakesWrites_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("a key without a value")
            << QByteArrayLiteral("[General]\nv1_kept=stored\nstray line\n");
        QTest::newRow("a broken section before")
            << QByteArrayLiteral("[5ene2.4\\46\\Z\0\0\nVersionHistory_versrion\n[General]\n"
                                 "v1_kept=stored\n");
    }
    void aFileWithDamagedLinesTakesWrites()
    {
        QFETCH(QByteArray, contents);
        test::TempHome home;
        QFile file(UserDefaults::fileName());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        file.close();
        auto &defaults = UserDefaults::standard();
        QCOMPARE(defaults.value(QStringLiteral("v1_kept")).toString(), QStringLiteral("stored"));

        QVERIFY(defaults.setValue(QStringLiteral("v1_new"), true));
        QVERIFY(defaults.setValues({{QStringLiteral("v1_list"), QStringList{"1.0"}}}));
        QCoreApplication::sendPostedEvents();

        QVERIFY(defaults.boolValue(QStringLiteral("v1_new")));
        const UserDefaults reader;
        QCOMPARE(reader.value(QStringLiteral("v1_kept")).toString(), QStringLiteral("stored"));
        QVERIFY(reader.boolValue(QStringLiteral("v1_new")));
        QCOMPARE(reader.stringList(QStringLiteral("v1_list")), QStringList{"1.0"});
    }

    // A write that cannot reach the disk says so and changes nothing: memory keeps reading
    // what the file holds, and the file keeps its bytes.
    void aWriteTheDiskRefusesChangesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("write"); // a value, a removal, or two values at once
        QTest::newRow("disk full, a new value") << "full" << "value";
        QTest::newRow("disk full, a removal") << "full" << "removal";
        QTest::newRow("read-only folder, a new value") << "read-only" << "value";
        QTest::newRow("read-only folder, two values together") << "read-only" << "values";
    }
    void aWriteTheDiskRefusesChangesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, write);
        const bool full = fault == QLatin1String("full");
        std::optional<test::TempHome> home;
        full ? home.emplace(1024 * 1024) : home.emplace();
        if (full && !home->disk()->isMounted())
            QSKIP(qPrintable(home->disk()->whyNot()));
        auto &defaults = UserDefaults::standard();
        QVERIFY(defaults.setValue(QStringLiteral("v1_kept"), QStringLiteral("stored")));
        const QString file = UserDefaults::fileName();
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray before = stored.readAll();
        stored.close();

        std::optional<test::ReadOnlyFolder> readOnly;
        if (full) {
            QVERIFY(home->disk()->fill());
        } else {
            readOnly.emplace(home->path(), file);
            if (!readOnly->isReadOnly())
                QSKIP(qPrintable(readOnly->whyNot()));
        }
        bool written = true;
        if (write == QLatin1String("removal"))
            written = defaults.remove(QStringLiteral("v1_kept"));
        else if (write == QLatin1String("value"))
            written = defaults.setValue(QStringLiteral("v1_kept"), QStringLiteral("unsaved"));
        else
            written = defaults.setValues({{QStringLiteral("v1_kept"), QStringLiteral("unsaved")},
                                          {QStringLiteral("v1_new"), true}});
        QVERIFY(!written);
        QVERIFY(!defaults.setValue(QStringLiteral("v1_new"), true));

        QCOMPARE(defaults.value(QStringLiteral("v1_kept")).toString(), QStringLiteral("stored"));
        QVERIFY(!defaults.contains(QStringLiteral("v1_new")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
        stored.close();

        // Once the disk takes writes again, so do the defaults, and only what was asked then.
        readOnly.reset();
        if (full)
            home->disk()->makeRoom();
        QVERIFY(defaults.setValue(QStringLiteral("v1_later"), 1));
        const UserDefaults reader;
        QCOMPARE(reader.value(QStringLiteral("v1_kept")).toString(), QStringLiteral("stored"));
        QVERIFY(!reader.contains(QStringLiteral("v1_new")));
        QCOMPARE(reader.intValue(QStringLiteral("v1_later")), qint64(1));
    }

    // A write that cannot finish (here another writer holds the file's lock; a slow disk sync
    // holds it the same way) keeps no reader on another thread waiting: the readers see the
    // values the file holds until the write is through, then the new ones.
    void readsDoNotWaitForAWriteUnderWay()
    {
        using namespace std::chrono_literals;
        test::TempHome home;
        auto &defaults = UserDefaults::standard();
        QVERIFY(defaults.setValues({{QStringLiteral("v1_kept"), QStringLiteral("stored")},
                                    {QStringLiteral("v1_list"), QStringList{"1.0"}}}));
        QLockFile otherWriter(UserDefaults::fileName() + QStringLiteral(".lock"));
        QVERIFY(otherWriter.tryLock(0));
        auto write = std::async(std::launch::async, [&defaults] {
            return defaults.setValues({{QStringLiteral("v1_kept"), QStringLiteral("changed")},
                                       {QStringLiteral("v1_list"), QStringList{"1.0", "1.1"}}});
        });
        // The writer is waiting for the lock by now (were it not yet, the reads below would
        // still have to answer).
        QThread::msleep(100);
        QCOMPARE(write.wait_for(0s), std::future_status::timeout);
        auto read = std::async(std::launch::async, [&defaults] {
            return std::pair(defaults.value(QStringLiteral("v1_kept")).toString(),
                             defaults.stringList(QStringLiteral("v1_list")));
        });
        const bool answered = read.wait_for(10s) == std::future_status::ready;
        otherWriter.unlock();
        QVERIFY(answered);
        QCOMPARE(read.get(), std::pair(QStringLiteral("stored"), QStringList{"1.0"}));

        QVERIFY(write.get());
        QCOMPARE(defaults.value(QStringLiteral("v1_kept")).toString(), QStringLiteral("changed"));
        QCOMPARE(defaults.stringList(QStringLiteral("v1_list")), (QStringList{"1.0", "1.1"}));
        const UserDefaults reader;
        QCOMPARE(reader.stringList(QStringLiteral("v1_list")), (QStringList{"1.0", "1.1"}));
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
