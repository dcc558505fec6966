#include "Platform/Core/AppPaths.h"
#include "Platform/Core/PrivateFiles.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/UrlSession/SessionJournal.h"
#include "Platform/Security/FileSecureStore.h"
#include "Platform/Storage/Database.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/Storage/TaskQueue/TaskQueue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace pt;

namespace {

// The permission bits of a file or folder, -1 when it is missing.
int modeOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QString octal(int mode)
{
    return mode < 0 ? QStringLiteral("missing") : QString::number(mode, 8);
}

#define COMPARE_MODE(path, expected)                                                               \
    QVERIFY2(modeOf(path) == (expected),                                                           \
             qPrintable(QStringLiteral("%1 is %2").arg(path, octal(modeOf(path)))))

bool buildSchema(Database &db, int &version)
{
    version = 1;
    return db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Note (id TEXT PRIMARY KEY)"));
}

} // namespace

// The member's data folder and files are the member's alone, whatever umask the process has:
// the functions that create them set the modes themselves.
class TestOwnerOnlyData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_previousUmask = ::umask(022); }
    void cleanupTestCase() { ::umask(m_previousUmask); }
    void init()
    {
        QVERIFY(m_root.isValid());
        // A folder of its own per test: the user defaults keep their file open by name.
        m_fresh = m_root.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        m_home = m_fresh + QStringLiteral("/home");
        AppPaths::setHome(m_home);
    }
    void cleanup()
    {
        RecordStore::close();
        QDir(m_fresh).removeRecursively();
    }

    void everythingMadeIsOwnerOnly()
    {
        const QString documents = AppPaths::documents();
        COMPARE_MODE(m_fresh, 0700);
        COMPARE_MODE(m_home, 0700);
        COMPARE_MODE(documents, 0700);

        // The database, and its rollback journal while a write is under way.
        const QString database = documents + QStringLiteral("/pulsetide.sqlite3");
        QVERIFY(RecordStore::open(database, buildSchema));
        COMPARE_MODE(database, 0600);
        int journalMode = -2;
        RecordStore::inDatabase([&](Database &db) {
            if (db.beginTransaction() &&
                db.execute(QStringLiteral("INSERT INTO Note (id) VALUES ('a')")))
                journalMode = modeOf(database + QStringLiteral("-journal"));
            db.rollback();
        });
        QCOMPARE(octal(journalMode), octal(0600));

        UserDefaults::standard().setValue(QStringLiteral("v1_autoMusicDownload"), true);
        COMPARE_MODE(UserDefaults::fileName(), 0600);

        FileSecureStore store;
        QVERIFY(!store.write(QStringLiteral("service"), QStringLiteral("account"), "secret"));
        COMPARE_MODE(store.path(), 0600);

        const QString queueFile =
            documents + QStringLiteral("/EssentialsService_TaskQueue.sqlite3");
        {
            TaskQueue::Options options;
            options.path = queueFile;
            TaskQueue queue(options);
            QVERIFY(queue.isOpen());
        }
        COMPARE_MODE(queueFile, 0600);

        const QString journalFile =
            SessionJournal::pathFor(documents, QStringLiteral("background"));
        SessionJournal journal;
        journal.setFile(journalFile, QStringLiteral("background"));
        journal.setPausedTasks({{QUrl(QStringLiteral("http://127.0.0.1:9/a.mp3")), "resume"}});
        COMPARE_MODE(journalFile, 0600);
    }

    void filesAnEarlierVersionLeftOpenAreNarrowed()
    {
        // As an earlier version left them under a umask of 022.
        QVERIFY(QDir().mkpath(m_home));
        QVERIFY(::chmod(QFile::encodeName(m_home).constData(), 0755) == 0);
        const QString database = m_home + QStringLiteral("/old.sqlite3");
        const QString defaults = UserDefaults::fileName();
        for (const QString &path : {database, defaults}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        }

        QVERIFY(PrivateFiles::restrictDirectory(m_home));
        QVERIFY(RecordStore::open(database, buildSchema));
        UserDefaults::standard().setValue(QStringLiteral("v1_allowCellularDownloads"), true);

        COMPARE_MODE(m_home, 0700);
        COMPARE_MODE(database, 0600);
        COMPARE_MODE(defaults, 0600);
        QVERIFY(UserDefaults::standard().boolValue(QStringLiteral("v1_allowCellularDownloads")));
    }

private:
    QTemporaryDir m_root;
    QString m_fresh;
    QString m_home;
    mode_t m_previousUmask = 022;
};

QTEST_GUILESS_MAIN(TestOwnerOnlyData)
#include "tst_owneronlydata.moc"
