// The application binary run as a member runs it: a process of its own, offscreen.

#include "Support/DiskFaults.h"
#include "Support/TestSupport.h"
#include "tools/brand-server/BrandServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <sqlite3.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString output; // standard error: the console sink and the plain system-log lines
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first page of a table or index, from the file's own schema.
int rootPageOf(const QString &database, const char *name)
{
    sqlite3 *db = nullptr;
    int page = 0;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
        if (sqlite3_step(statement) == SQLITE_ROW)
            page = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return page;
}

// Overwrites one page (numbered from 1) with noise; the header on page 1 stays intact.
bool scramblePage(const QString &database, int page)
{
    constexpr int pageSize = 4096;
    QFile file(database);
    if (page < 2 || !file.open(QIODevice::ReadWrite) || !file.seek(qint64(page - 1) * pageSize))
        return false;
    return file.write(QByteArray(pageSize, char(0xa5))) == pageSize;
}

QStringList listing(const QString &dir)
{
    QStringList names;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(dir).relativeFilePath(it.next()));
    names.sort();
    return names;
}

} // namespace

class TestApplicationProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PT_APPLICATION_BINARY"))
            QSKIP("PT_APPLICATION_BINARY names no application binary (run it through ctest)");
    }
    void init()
    {
        m_homeDir.emplace();
        m_bundleDir.emplace();
        QVERIFY(home().isValid());
        QVERIFY(bundle().isValid());
        QDir().mkpath(documents());
        // The shipped bundle, pointed at the in-process server.
        QDir source(pt::test::sourceBundleDir());
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString target = bundle().filePath(source.relativeFilePath(path));
            QDir().mkpath(QFileInfo(target).absolutePath());
            QVERIFY(QFile::copy(path, target));
        }
        m_server.emplace();
        QVERIFY(m_server->start());
        QFile endpoints(bundle().filePath(QStringLiteral("endpoints.json")));
        QVERIFY(endpoints.open(QIODevice::WriteOnly | QIODevice::Truncate));
        endpoints.write(QStringLiteral("{\"endpoints\": {\"local\": {\"host\": \"127.0.0.1:%1\", "
                                       "\"secure\": false}}}")
                            .arg(m_server->port())
                            .toUtf8());
    }
    void cleanup() { m_server.reset(); }

    // A database that cannot be opened: the system log says why, the window shows it, the
    // process ends non-zero, and neither the file nor the data folder is touched further.
    void unopenableDatabaseStopsStartUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a database") << "garbage"
                                        << "file is not a database";
        QTest::newRow("a folder in its place") << "folder"
                                               << "it is not a regular file";
        QTest::newRow("write-protected") << "read-only"
                                         << "the database file is read-only";
        QTest::newRow("a damaged page behind an intact header") << "damaged page"
                                                                << "the database is damaged";
        QTest::newRow("a schema from a newer version")
            << "newer schema"
            << "it comes from a newer version of the application";
        QTest::newRow("a data folder that takes no journal")
            << "read-only folder"
            << "its folder %1 is not writable, so no journal can be made there";
    }
    void unopenableDatabaseStopsStartUp()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (reason.contains(QLatin1String("%1")))
            reason = reason.arg(documents());
        const QString database = QDir(documents()).filePath(QStringLiteral("pulsetide.sqlite3"));
        const QByteArray garbage = QByteArray("this is no database\n").repeated(300);
        std::optional<pt::test::ReadOnlyFolder> readOnly;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(database));
        } else if (kind == QLatin1String("damaged page") || kind == QLatin1String("newer schema") ||
                   kind == QLatin1String("read-only folder")) {
            // A database the application made itself, then harmed. Damage behind the header is
            // looked for at the open after a run that did not end cleanly.
            if (kind == QLatin1String("damaged page")) {
                QVERIFY(runUntilOpenThenKill());
            } else {
                const Run first =
                    runApplication({QStringLiteral("--exit-after"), QStringLiteral("1")});
                QVERIFY2(first.exitCode == 0, qPrintable(first.output));
            }
            QFile file(database);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (kind == QLatin1String("damaged page")) {
                QVERIFY(file.seek(4096)); // the first table's page; the header stays intact
                file.write(QByteArray(4096, char(0xa5)));
            } else if (kind == QLatin1String("newer schema")) {
                QVERIFY(file.seek(60)); // the user version, big-endian
                file.write(QByteArray::fromHex("00000007"));
            }
            file.close();
            if (kind == QLatin1String("read-only folder")) {
                readOnly.emplace(documents(), database);
                if (!readOnly->isReadOnly())
                    QSKIP(qPrintable(readOnly->whyNot()));
            }
        } else {
            QFile file(database);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("garbage"))
                file.write(garbage);
            file.close();
            // Owner-only, as the application keeps it: what is refused is the file, not a
            // narrowing it cannot make.
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        std::optional<pt::test::ReadOnlyFile> writeProtected;
        if (kind == QLatin1String("read-only")) {
            writeProtected.emplace(database);
            if (!writeProtected->isReadOnly())
                QSKIP(qPrintable(writeProtected->whyNot()));
        }
        const QStringList before = listing(documents());
        const QByteArray bytesBefore = readAll(database);
        const QString screenshot = home().filePath(QStringLiteral("failure.png"));

        const Run run = runApplication({QStringLiteral("--exit-after"), QStringLiteral("1"),
                                        QStringLiteral("--screenshot"), screenshot});
        QVERIFY2(run.exitCode == 1, qPrintable(run.output)); // ended by itself, not crashed
        const QString why = QStringLiteral("The database %1 cannot be opened: ").arg(database);
        QVERIFY2(run.output.contains(why + reason), qPrintable(run.output));
        QCOMPARE(listing(documents()), before);
        QCOMPARE(readAll(database), bytesBefore);
        if (kind == QLatin1String("garbage"))
            QCOMPARE(bytesBefore, garbage);
        // Nothing ran against the store: no downloads loaded, no termination wait.
        QVERIFY(!run.output.contains(QLatin1String("existing downloads")));
        QVERIFY(!run.output.contains(QLatin1String("Ready to terminate")));
        const QImage shot(screenshot);
        QVERIFY(!shot.isNull());
    }

    // After a clean end a start does not read every page: damage behind an intact header is
    // found by the open only after a run that was killed. After a clean end the first statement
    // that reads the damaged page ends the run in the same way: the message in the log and on
    // the window, status 1, and the file as it was.
    void damageBehindTheHeaderEndsTheRun_data()
    {
        QTest::addColumn<bool>("lastRunKilled");
        QTest::addColumn<QByteArray>("damagedTable"); // its first page is scrambled
        QTest::addColumn<bool>("foundByTheOpen");
        // The sign-in state is read on every start.
        QTest::newRow("after a clean end, a table start-up reads")
            << false << QByteArray("Account") << false;
        QTest::newRow("after a killed run, a table start-up reads")
            << true << QByteArray("Account") << true;
        // Nothing reads the guides before a class is opened: only the open's full read sees it.
        QTest::newRow("after a killed run, a table start-up does not read")
            << true << QByteArray("EssentialsGuide") << true;
    }
    void damageBehindTheHeaderEndsTheRun()
    {
        QFETCH(bool, lastRunKilled);
        QFETCH(QByteArray, damagedTable);
        QFETCH(bool, foundByTheOpen);
        const QString database = QDir(documents()).filePath(QStringLiteral("pulsetide.sqlite3"));
        if (lastRunKilled) {
            QVERIFY(runUntilOpenThenKill());
        } else {
            const Run first = runApplication({QStringLiteral("--exit-after"), QStringLiteral("1")});
            QVERIFY2(first.exitCode == 0, qPrintable(first.output));
        }
        QVERIFY(scramblePage(database, rootPageOf(database, damagedTable.constData())));
        const QByteArray bytesBefore = readAll(database);
        const QString screenshot = home().filePath(QStringLiteral("failure.png"));

        const Run run = runApplication({QStringLiteral("--exit-after"), QStringLiteral("2"),
                                        QStringLiteral("--screenshot"), screenshot});
        QVERIFY2(run.exitCode == 1, qPrintable(run.output));
        const QString why =
            QStringLiteral("The database %1 cannot be opened: the database is damaged: ")
                .arg(database);
        QVERIFY2(run.output.contains(why), qPrintable(run.output));
        // The open passed when the downloads were loaded from the store.
        QCOMPARE(run.output.contains(QLatin1String("existing downloads")), !foundByTheOpen);
        QVERIFY2(!run.output.contains(QLatin1String("Ready to terminate")), qPrintable(run.output));
        QCOMPARE(readAll(database), bytesBefore);
        QVERIFY(!QFile::exists(database + QStringLiteral("-journal")));
        QVERIFY(!QImage(screenshot).isNull());

        // A run that found the file damaged is no clean end: the next start reads every page
        // first and refuses the file at the open, whatever table the damage is in.
        const Run again = runApplication({QStringLiteral("--exit-after"), QStringLiteral("1")});
        QVERIFY2(again.exitCode == 1, qPrintable(again.output));
        QVERIFY2(again.output.contains(why), qPrintable(again.output));
        QVERIFY2(!again.output.contains(QLatin1String("existing downloads")),
                 qPrintable(again.output));
        QCOMPARE(readAll(database), bytesBefore);
    }

    // A start-up that fails at once ends while the launch image may still be decoding on its
    // worker: the exit waits for it instead of racing Qt's teardown (a crash now and then).
    void startUpFailureDuringTheLaunchImageDecodeExitsCleanly()
    {
        const Run first = runApplication({QStringLiteral("--exit-after"), QStringLiteral("1")});
        QVERIFY2(first.exitCode == 0, qPrintable(first.output));
        QFile file(QDir(documents()).filePath(QStringLiteral("pulsetide.sqlite3")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(60)); // the user version, big-endian
        file.write(QByteArray::fromHex("00000007"));
        file.close();
        for (int attempt = 0; attempt < 20; ++attempt) {
            const Run run = runApplication({QStringLiteral("--exit-after"), QStringLiteral("0")});
            QVERIFY2(run.exitCode == 1,
                     qPrintable(QStringLiteral("attempt %1: %2").arg(attempt).arg(run.output)));
        }
    }

    // What a member sees on the console: info and above, no Qt warnings about our own use of
    // Qt; debug lines come back through QT_LOGGING_RULES.
    void consoleShowsInfoAndAboveUnlessAsked()
    {
        const Run plain = runApplication({QStringLiteral("--exit-after"), QStringLiteral("2")});
        QVERIFY2(plain.exitCode == 0, qPrintable(plain.output));
        QVERIFY2(plain.output.contains(QLatin1String("Ready to terminate")),
                 qPrintable(plain.output));
        QVERIFY2(!plain.output.contains(QLatin1String("[debug]")), qPrintable(plain.output));
        QVERIFY2(!plain.output.contains(QLatin1String("Internal problem")),
                 qPrintable(plain.output));

        const Run verbose = runApplication({QStringLiteral("--exit-after"), QStringLiteral("2")},
                                           QStringLiteral("pt.*.debug=true"));
        QVERIFY2(verbose.exitCode == 0, qPrintable(verbose.output));
        QVERIFY2(verbose.output.contains(QLatin1String("[debug] pt.")), qPrintable(verbose.output));
    }

private:
    QString documents() const { return home().filePath(QStringLiteral("Documents")); }

    // A run that is killed once its database is open, as a crash leaves the data folder: the
    // lock file stays behind.
    bool runUntilOpenThenKill()
    {
        QProcess process;
        startApplication(process, {QStringLiteral("--exit-after"), QStringLiteral("60")});
        process.setReadChannel(QProcess::StandardError); // where the log lines go
        QByteArray output;
        // The downloads are loaded from the store right after the open.
        while (!output.contains("existing downloads") && process.waitForReadyRead(60000))
            output += process.readAllStandardError();
        process.kill();
        process.waitForFinished();
        return output.contains("existing downloads") &&
               QFile::exists(home().filePath(QStringLiteral("pulsetide.lock")));
    }

    Run runApplication(const QStringList &arguments, const QString &loggingRules = {})
    {
        QProcess process;
        startApplication(process, arguments, loggingRules);
        Run run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            run.output = QStringLiteral("the application did not end");
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    void startApplication(QProcess &process, const QStringList &arguments,
                          const QString &loggingRules = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("PULSETIDE_HOME"));
        if (loggingRules.isEmpty())
            environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        else
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
        process.setProcessEnvironment(environment);
        process.setProgram(qEnvironmentVariable("PT_APPLICATION_BINARY"));
        process.setArguments(QStringList{QStringLiteral("--home"), home().path(),
                                         QStringLiteral("--bundle"), bundle().path()} +
                             arguments);
        process.start();
    }

    // Fresh for every test and every row.
    QTemporaryDir &home() { return *m_homeDir; }
    QTemporaryDir &bundle() { return *m_bundleDir; }
    const QTemporaryDir &home() const { return *m_homeDir; }
    std::optional<QTemporaryDir> m_homeDir;
    std::optional<QTemporaryDir> m_bundleDir;
    std::optional<pt::brandserver::BrandServer> m_server;
};

QTEST_GUILESS_MAIN(TestApplicationProcess)
#include "tst_applicationprocess.moc"
