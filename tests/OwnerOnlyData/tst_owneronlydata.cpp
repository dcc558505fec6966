/*
 * Checks that the platform code which makes the member's folders and files gives folders mode 0700
 * and files 0600 under a loosened umask. It also checks five other cases. Files left more open are
 * narrowed. Links, hard links and other users' files planted at those paths are refused or
 * replaced. Files that cannot be narrowed go unused. A tree is narrowed without following links.
 * Each test gets its own folder under one temporary root, with the application home inside it.
 * Cleanup closes the global record store and deletes that folder, so no test sees another's files.
 */
#include "PlantedFiles.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/PrivateFiles.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/ImageLoader/ImageDiskCache.h"
#include "Platform/Net/UrlSession/SessionJournal.h"
#include "Platform/Security/FileSecureStore.h"
#include "Platform/Storage/Database.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/Storage/TaskQueue/TaskQueue.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace pt;

namespace {

// Schema callback for RecordStore::open: it reports version 1 through the out-parameter and
// returns whether the table statement succeeded.
bool buildSchema(Database &db, int &version)
{
    version = 1;
    return db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Note (id TEXT PRIMARY KEY)"));
}

// Encodes a 2x2 red image as PNG into memory, giving the image cache bytes that decode as a real
// picture.
QByteArray pngBytes()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The member's data folder and files are the member's alone, whatever umask the process has:
// the functions that create them set the modes themselves.
class TestOwnerOnlyData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Under umask 022 a plain create gives 0755 folders and 0644 files, so any 0700 or 0600 seen
    // later must come from modes the code under test sets. The old umask is restored once all
    // tests have run.
    void initTestCase() { m_previousUmask = ::umask(022); }
    void cleanupTestCase() { ::umask(m_previousUmask); }
    void init()
    {
        // The root is made when the test object is built; every per-test folder depends on it.
        QVERIFY(m_root.isValid());
        // A folder of its own per test: the user defaults keep their file open by name.
        m_fresh = m_root.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        // Home sits one level below the per-test folder, so the test can check the mode of each
        // folder made on the way.
        m_home = m_fresh + QStringLiteral("/home");
        AppPaths::setHome(m_home);
    }
    void cleanup()
    {
        // The record store is global: it is closed before its folder is deleted, so the next test
        // can open a file at a new path.
        RecordStore::close();
        QDir(m_fresh).removeRecursively();
    }

    void everythingMadeIsOwnerOnly()
    {
        // Asking for the documents folder makes the missing folders from the per-test folder down;
        // each is expected at 0700.
        const QString documents = AppPaths::documents();
        PT_COMPARE_MODE(m_fresh, 0700);
        PT_COMPARE_MODE(m_home, 0700);
        PT_COMPARE_MODE(documents, 0700);

        // The database, and its rollback journal while a write is under way.
        const QString database = documents + QStringLiteral("/pulsetide.sqlite3");
        QVERIFY(RecordStore::open(database, buildSchema));
        PT_COMPARE_MODE(database, 0600);
        // -2 is kept if the transaction or insert fails, so the comparison below fails instead of
        // passing by chance.
        int journalMode = -2;
        RecordStore::inDatabase([&](Database &db) {
            if (db.beginTransaction() &&
                db.execute(QStringLiteral("INSERT INTO Note (id) VALUES ('a')")))
                journalMode = planted::modeOf(database + QStringLiteral("-journal"));
            // Rolling back leaves the table empty and removes the journal.
            db.rollback();
        });
        QCOMPARE(planted::octal(journalMode), planted::octal(0600));

        UserDefaults::standard().setValue(QStringLiteral("v1_autoMusicDownload"), true);
        PT_COMPARE_MODE(UserDefaults::fileName(), 0600);

        FileSecureStore store;
        // A false-like result from write means no error was reported, so the store file now exists
        // for the mode check.
        QVERIFY(!store.write(QStringLiteral("service"), QStringLiteral("account"), "secret"));
        PT_COMPARE_MODE(store.path(), 0600);

        const QString queueFile =
            documents + QStringLiteral("/EssentialsService_TaskQueue.sqlite3");
        {
            // The queue lives only in this block, so its file is checked after the queue has been
            // destroyed.
            TaskQueue::Options options;
            options.path = queueFile;
            TaskQueue queue(options);
            QVERIFY(queue.isOpen());
        }
        PT_COMPARE_MODE(queueFile, 0600);

        const QString journalFile =
            SessionJournal::pathFor(documents, QStringLiteral("background"));
        SessionJournal journal;
        journal.setFile(journalFile, QStringLiteral("background"));
        // Setting paused tasks writes the journal file; the URL is only stored here, never
        // fetched.
        journal.setPausedTasks({{QUrl(QStringLiteral("http://127.0.0.1:9/a.mp3")), "resume"}});
        PT_COMPARE_MODE(journalFile, 0600);
    }

    // Files an earlier run left at 0755 and 0644 must come out at 0700 and 0600 once the code
    // touches them.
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

        // A false-like result means the folder was narrowed without error.
        QVERIFY(!PrivateFiles::restrictDirectory(m_home));
        QVERIFY(RecordStore::open(database, buildSchema));
        UserDefaults::standard().setValue(QStringLiteral("v1_allowCellularDownloads"), true);

        PT_COMPARE_MODE(m_home, 0700);
        PT_COMPARE_MODE(database, 0600);
        PT_COMPARE_MODE(defaults, 0600);
        // Reading the value back shows that narrowing the defaults file did not lose the write.
        QVERIFY(UserDefaults::standard().boolValue(QStringLiteral("v1_allowCellularDownloads")));
    }

    // A link (or, as root can show, another user's file) in the place of each private file:
    // nothing is written through it, its target keeps its bytes and mode, and what cannot use
    // the file says so.
    void plantedFilesAreNeverWrittenThrough_data()
    {
        // Seven files times three plantings give 21 rows.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("planted"); // "link", "hard link" or "foreign"
        for (const char *file : {"options", "database", "task queue", "secure store", "image cache",
                                 "download journal", "partial download"}) {
            QTest::addRow("%s: link", file) << file << "link";
            QTest::addRow("%s: hard link", file) << file << "hard link";
            QTest::addRow("%s: another user's file", file) << file << "foreign";
        }
    }
    void plantedFilesAreNeverWrittenThrough()
    {
        QFETCH(QString, file);
        QFETCH(QString, planted);
        // Handing a file to another user needs chown, so these rows run only with an effective uid
        // of 0.
        if (planted == QLatin1String("foreign") && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const QString documents = AppPaths::documents();
        const QString imageKey = QStringLiteral("https://cdn.example/a.png");
        const QString imageCache = m_home + QStringLiteral("/Caches/images");
        QString path;
        if (file == QLatin1String("options"))
            path = UserDefaults::fileName();
        else if (file == QLatin1String("database"))
            path = documents + QStringLiteral("/pulsetide.sqlite3");
        else if (file == QLatin1String("task queue"))
            path = documents + QStringLiteral("/EssentialsService_TaskQueue.sqlite3");
        else if (file == QLatin1String("secure store"))
            path = FileSecureStore().path();
        else if (file == QLatin1String("download journal"))
            path = SessionJournal::pathFor(documents, QStringLiteral("background"));
        else if (file == QLatin1String("partial download"))
            path = documents + QStringLiteral("/Downloads/42.mp3.part");
        else
            path = ImageDiskCache(imageCache).filePathForKey(imageKey);
        // Parent folders are made first so the planted entry can sit at the exact path the
        // component will use.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));

        // The member's own file elsewhere; for "foreign", the other user's file in our folder.
        const bool link = planted != QLatin1String("foreign");
        // For links, the member's file lives elsewhere at 0640 and a link to it is put at the
        // path. For "foreign", the target is the file at the path itself, made 0666 and then given
        // away.
        const planted::Target target(link ? m_fresh + QStringLiteral("/elsewhere/member-file")
                                          : path,
                                     "[General]\nthe member's own bytes\n", link ? 0640 : 0666);
        QVERIFY(target.isMade());
        if (planted == QLatin1String("link"))
            QVERIFY(QFile::link(target.path(), path));
        else if (planted == QLatin1String("hard link"))
            QVERIFY(::link(QFile::encodeName(target.path()).constData(),
                           QFile::encodeName(path).constData()) == 0);
        else
            QVERIFY(planted::giveToOtherUser(path));

        // Each branch sets this only when the component visibly declined or put its own file in
        // place.
        bool refused = false;
        if (file == QLatin1String("options")) {
            UserDefaults::standard().setValue(QStringLiteral("v1_allowCellularDownloads"), true);
            // Reading back false means the value was neither written through the planted entry nor
            // kept.
            refused =
                !UserDefaults::standard().boolValue(QStringLiteral("v1_allowCellularDownloads"));
        } else if (file == QLatin1String("database")) {
            Error error;
            // The error message must begin with the reason for this planting, so the tests also
            // check why the file was refused.
            refused = !RecordStore::open(path, buildSchema, &error);
            const QString why = planted == QLatin1String("link")
                                    ? QStringLiteral("it is a symbolic link")
                                : planted == QLatin1String("hard link")
                                    ? QStringLiteral("it has other names")
                                    : QStringLiteral("it belongs to another user");
            QVERIFY2(error.message.startsWith(why), qPrintable(error.message));
        } else if (file == QLatin1String("task queue")) {
            TaskQueue::Options options;
            options.path = path;
            TaskQueue queue(options);
            refused = !queue.isOpen();
        } else if (file == QLatin1String("secure store")) {
            FileSecureStore store;
            // Refused means nothing was read from the planted file and write reported an error.
            refused = !store.read(QStringLiteral("service"), QStringLiteral("account")) &&
                      store.write(QStringLiteral("service"), QStringLiteral("account"), "secret");
        } else if (file == QLatin1String("download journal")) {
            // Nothing is read from it, and the next write replaces it with a file of ours.
            SessionJournal journal;
            journal.setFile(path, QStringLiteral("background"));
            // Loading must read nothing from the planted entry. The write after it must leave a
            // regular file of mode 0600 at the path.
            journal.load();
            QVERIFY(journal.takePausedTasks().isEmpty());
            journal.setPausedTasks({{QUrl(QStringLiteral("http://127.0.0.1:9/a.mp3")), "resume"}});
            QVERIFY(!QFileInfo(path).isSymLink());
            PT_COMPARE_MODE(path, 0600);
            refused = true;
        } else if (file == QLatin1String("partial download")) {
            // What a download session writes a transfer's bytes into.
            QFile partial;
            // Refusal needs both a returned value from openFile and a QFile left closed.
            refused = PrivateFiles::openFile(partial, path).has_value() && !partial.isOpen();
        } else {
            // The cache replaces what is in the way with its own file.
            const ImageDiskCache cache(imageCache);
            // A miss, a successful write, then a hit: the write replaced the planted entry with a
            // 0600 file of the cache's own.
            QVERIFY(!cache.read(imageKey));
            QVERIFY(cache.write(imageKey, pngBytes()));
            QVERIFY(cache.read(imageKey));
            QVERIFY(!QFileInfo(path).isSymLink());
            PT_COMPARE_MODE(path, 0600);
            refused = true;
        }
        QVERIFY(refused);
        // For links, the target is a separate file and must stay untouched. For "foreign", the
        // target is the path itself. Take "image cache" with "foreign": link is false and replaced
        // is true, so the replaced file is not compared.
        const bool replaced =
            file == QLatin1String("image cache") || file == QLatin1String("download journal");
        if (link || !replaced)
            PT_VERIFY_UNCHANGED(target);
    }

    // A private file an earlier version left readable by others, which cannot be narrowed now
    // (made immutable here; a read-only mount or a file system without modes does the same):
    // it is not used as it is, since whatever went into it would be readable by others too.
    void filesThatCannotBeNarrowedAreNotUsed_data()
    {
        // Only these three files are expected to decline a file whose mode cannot be narrowed.
        QTest::addColumn<QString>("file");
        for (const char *file : {"options", "database", "task queue"})
            QTest::newRow(file) << file;
    }
    void filesThatCannotBeNarrowedAreNotUsed()
    {
        QFETCH(QString, file);
        const QString documents = AppPaths::documents();
        const QString path =
            file == QLatin1String("options") ? UserDefaults::fileName()
            : file == QLatin1String("database")
                ? documents + QStringLiteral("/pulsetide.sqlite3")
                : documents + QStringLiteral("/EssentialsService_TaskQueue.sqlite3");
        // An empty file at 0644 stands for what an earlier run left behind; freezing it blocks the
        // chmod to 0600.
        QVERIFY(planted::writeBytes(path, ""));
        QVERIFY(planted::setMode(path, 0644));
        const planted::Immutable frozen(path);
        if (!frozen.isSet())
            QSKIP("making a file immutable needs root and a file system that has the flag");

        QString why;
        // The options branch returns early: the value is neither read back nor reported as
        // present, so not even this run keeps it.
        if (file == QLatin1String("options")) {
            // Nothing is kept, not even for this run: the option reads as unset.
            UserDefaults::standard().setValue(QStringLiteral("v1_allowCellularDownloads"), true);
            QVERIFY(
                !UserDefaults::standard().boolValue(QStringLiteral("v1_allowCellularDownloads")));
            QVERIFY(
                !UserDefaults::standard().contains(QStringLiteral("v1_allowCellularDownloads")));
            return;
        }
        if (file == QLatin1String("database")) {
            Error error;
            QVERIFY(!RecordStore::open(path, buildSchema, &error));
            why = error.message;
        } else {
            TaskQueue::Options options;
            options.path = path;
            const TaskQueue queue(options);
            QVERIFY(!queue.isOpen());
            QVERIFY(queue.openError());
            why = queue.openError()->message;
        }
        // The database and the task queue both give a reason starting with this phrase.
        QVERIFY2(why.startsWith(QLatin1String("it cannot be made private")), qPrintable(why));
    }

    // Everything of the member's under a folder loses what others could do with it; links are
    // not followed and other users' entries are left as they are.
    void contentsAreNarrowedButNothingBeyond()
    {
        const QString top = m_fresh + QStringLiteral("/tree");
        const QString inner = top + QStringLiteral("/Documents/Downloads");
        QVERIFY(planted::writeBytes(inner + QStringLiteral("/track.mp3"), "mp3"));
        QVERIFY(planted::writeBytes(top + QStringLiteral("/tool"), "#!/bin/sh\n"));
        // Start modes: top 0755, Documents 0775, Downloads 0755, track 0644, tool 0755.
        for (const auto &[path, mode] : {std::pair{top, 0755},
                                         {top + QStringLiteral("/Documents"), 0775},
                                         {inner, 0755},
                                         {inner + QStringLiteral("/track.mp3"), 0644},
                                         {top + QStringLiteral("/tool"), 0755}}) {
            QVERIFY(planted::setMode(path, mode));
        }
        // An outside folder and file, reachable only through the links made below, must keep 0755
        // and their bytes.
        const planted::Target outside(m_fresh + QStringLiteral("/outside/folder/file"), "x", 0644);
        QVERIFY(planted::setMode(m_fresh + QStringLiteral("/outside/folder"), 0755));
        QVERIFY(QFile::link(m_fresh + QStringLiteral("/outside/folder"),
                            top + QStringLiteral("/linked-folder")));
        QVERIFY(QFile::link(outside.path(), inner + QStringLiteral("/linked-file")));
        const QString foreign = inner + QStringLiteral("/foreign");
        // The other user's entry can be made only as root; otherwise that check is skipped.
        const bool root = ::geteuid() == 0;
        if (root) {
            QVERIFY(planted::writeBytes(foreign, "theirs"));
            QVERIFY(planted::setMode(foreign, 0644));
            QVERIFY(planted::giveToOtherUser(foreign));
        }

        // A false-like result means the whole tree was walked without error.
        QVERIFY(!PrivateFiles::restrictContents(top));

        PT_COMPARE_MODE(top, 0755); // the folder itself is its caller's to narrow
        // Only the owner's bits are kept. 0775 becomes 0700, 0644 becomes 0600, and the tool's
        // 0755 becomes 0700.
        PT_COMPARE_MODE(top + QStringLiteral("/Documents"), 0700);
        PT_COMPARE_MODE(inner, 0700);
        PT_COMPARE_MODE(inner + QStringLiteral("/track.mp3"), 0600);
        PT_COMPARE_MODE(top + QStringLiteral("/tool"), 0700); // the member's own bits stay
        PT_VERIFY_UNCHANGED(outside);
        PT_COMPARE_MODE(m_fresh + QStringLiteral("/outside/folder"), 0755);
        if (root)
            PT_COMPARE_MODE(foreign, 0644);
    }

private:
    // One temporary root for the whole run; it is removed when the test object is destroyed.
    QTemporaryDir m_root;
    QString m_fresh;
    QString m_home;
    // Holds 022 until initTestCase saves the process's real umask here.
    mode_t m_previousUmask = 022;
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestOwnerOnlyData)
#include "tst_owneronlydata.moc"
