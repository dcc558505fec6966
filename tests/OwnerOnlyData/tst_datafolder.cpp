// The data folder is taken only when it is the member's alone; one that another user owns or
// can write is refused before anything in it is read or written, by the application as a
// member starts it, and one reached through a link is narrowed with everything in it.

#include "PlantedFiles.h"
#include "Platform/Core/DataFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pt;

namespace {

// Every entry under the folder with its mode, and the bytes of the files: what must not change.
QStringList state(const QString &dir)
{
    // The folder itself is listed as "." with its own mode, so a change to the top folder's mode
    // alone still makes the snapshots differ.
    QStringList entries{QStringLiteral(". %1").arg(planted::octal(planted::modeOf(dir)))};
    // Without FollowSymlinks the walk does not descend through links, so links planted toward
    // files elsewhere are listed but never entered. Hidden and System also bring in dot-files and
    // dangling links.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString entry = QStringLiteral("%1 %2").arg(QDir(dir).relativeFilePath(path),
                                                    planted::octal(planted::modeOf(path)));
        // The link test comes first because isFile() follows links. A link is recorded by where it
        // points, so its target is never read and a retargeted link shows as a change. Regular
        // files add their bytes in hex, so any change in content shows.
        if (info.isSymLink())
            entry += QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isFile())
            entry += QLatin1Char(' ') + QString::fromUtf8(planted::readBytes(path).toHex());
        entries << entry;
    }
    // Sorting makes the snapshot independent of the order the iterator yields entries in.
    entries.sort();
    return entries;
}

// What marks a folder as holding the application's data, as the application names it.
const QStringList kApplicationFiles{QStringLiteral("Documents/pulsetide.sqlite3"),
                                    QStringLiteral("UserDefaults.ini")};

// Runs setfacl as a member would; false when it is missing or refuses.
bool setAccessList(const QString &path, const QString &entries)
{
    // -m adds or changes the given entries and keeps the others. If setfacl is missing it never
    // starts, waitForFinished returns false, and the helper reports failure instead of hanging for
    // the full 10 seconds.
    QProcess setfacl;
    setfacl.start(QStringLiteral("setfacl"), {QStringLiteral("-m"), entries, path});
    return setfacl.waitForFinished(10000) && setfacl.exitStatus() == QProcess::NormalExit &&
           setfacl.exitCode() == 0;
}

bool haveSetfacl()
{
    // Used to skip the access-list rows rather than fail them on hosts without the acl tools.
    return !QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty();
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // init() runs before every test function and every data row, so each row gets a new temporary
    // root; emplace destroys the previous QTemporaryDir, which removes its folder.
    void init() { m_root.emplace(); }

    void claim_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("needsRoot");
        // An empty refusal means the folder must be taken; otherwise the refusal is a fragment the
        // error message must contain, and %base in it is replaced by the temporary root.
        QTest::addColumn<QString>("refusal"); // empty: taken
        QTest::newRow("missing: made") << "missing" << false << "";
        QTest::newRow("own, 0700") << "own" << false << "";
        QTest::newRow("own, 0755: narrowed") << "open" << false << "";
        QTest::newRow("link to an own 0755 folder: narrowed") << "link" << false << "";
        QTest::newRow("under a sticky folder all can write") << "sticky parent" << false << "";
        QTest::newRow("group-writable, the member's private group")
            << "private group" << true << "";
        QTest::newRow("writable by every user")
            << "0777" << false << "can be written by every user";
        QTest::newRow("writable by another group")
            << "other group" << true << "can be written by the group";
        QTest::newRow("another user's")
            << "foreign" << true << "belongs to another user (uid 65534)";
        QTest::newRow("link to another user's folder")
            << "foreign link" << true << "belongs to another user (uid 65534)";
        QTest::newRow("parent writable by every user")
            << "open parent" << false << "can be replaced by other users";
        QTest::newRow("parent another user's, sticky")
            << "foreign parent" << true << "can be replaced by other users";
        QTest::newRow("a file") << "file" << false << "is not a folder";
        QTest::newRow("own, 0755, cannot be narrowed")
            << "unnarrowable" << true << "cannot be made private";
        // The access list, not the mode bits, is what lets another user write here, so the message
        // must name that user and say the write comes from an access list entry.
        QTest::newRow("parent another user may write by its access list")
            << "acl parent" << false
            << "can be replaced by other users: %base can be written by the user nobody (an "
               "access list entry)";
        QTest::newRow("another group may write it by its access list")
            << "acl group" << false << "can be written by the group nogroup (an access list entry)";
        // The mask entry m::rx caps every named entry, so nobody's rwx takes effect only as r-x
        // and the folder is expected to be taken.
        QTest::newRow("an access list entry whose write the mask takes away")
            << "acl masked" << false << "";
        QTest::newRow("reached through another user's link")
            << "foreign-owned link" << true
            << "is reached through a link that belongs to another user (uid 65534): %base/link";
        QTest::newRow("own, 0755, none of our data in it: only the folder narrowed")
            << "unrelated" << false << "";
    }
    void claim()
    {
        QFETCH(QString, kind);
        QFETCH(bool, needsRoot);
        QFETCH(QString, refusal);
        // Only root can give files to uid 65534 or another group, so those rows are skipped, not
        // failed, for other users.
        if (needsRoot && ::geteuid() != 0)
            QSKIP("another user's files or the member's private group need root here");
        if (kind.startsWith(QLatin1String("acl")) && !haveSetfacl())
            QSKIP("setfacl is missing: install the acl package");
        const QString base = m_root->path();
        // The temporary root is known only now, so the %base placeholder in the expected message
        // is filled in here.
        refusal.replace(QLatin1String("%base"), base);
        const QString folder = base + QStringLiteral("/real");
        // The path passed to claim; for the link kinds it is replaced below by a link that leads
        // to folder.
        QString given = folder;
        // Every kind except "missing" and "file" gets a nested track and an options file, so there
        // are folders and files that narrowing should, or should not, reach.
        if (kind != QLatin1String("missing") && kind != QLatin1String("file")) {
            QVERIFY(
                planted::writeBytes(folder + QStringLiteral("/Documents/Downloads/t.mp3"), "mp3"));
            // A folder of the member's that never held our data has no options file.
            if (kind != QLatin1String("unrelated")) {
                QVERIFY(planted::writeBytes(folder + QStringLiteral("/UserDefaults.ini"),
                                            "[General]\n"));
            } else {
                // The .old name is not in kApplicationFiles, so this folder holds nothing the
                // application counts as its own data.
                QVERIFY(planted::writeBytes(folder + QStringLiteral("/UserDefaults.ini.old"),
                                            "[General]\n"));
            }
            // Only "own" starts private at 0700. Every other kind starts at 0755, so there is
            // something to narrow, and later steps may change the top folder's mode again.
            for (const QString &path : {folder, folder + QStringLiteral("/Documents"),
                                        folder + QStringLiteral("/Documents/Downloads")})
                QVERIFY(planted::setMode(path, kind == QLatin1String("own") ? 0700 : 0755));
            for (const QString &path : {folder + QStringLiteral("/Documents/Downloads/t.mp3"),
                                        folder + QStringLiteral("/UserDefaults.ini")}) {
                // For "unrelated" the options file does not exist, and setMode would fail on it,
                // so missing files are skipped.
                if (QFileInfo::exists(path))
                    QVERIFY(planted::setMode(path, 0644));
            }
        }
        // A regular file at the folder's path, which claim must refuse as not a folder.
        if (kind == QLatin1String("file"))
            QVERIFY(planted::writeBytes(folder, "not a folder"));
        if (kind == QLatin1String("link") || kind == QLatin1String("foreign link") ||
            kind == QLatin1String("foreign-owned link")) {
            given = base + QStringLiteral("/link");
            // The link sits directly in base, so for "foreign-owned link" the expected refusal
            // names %base/link. giveToOtherUser uses lchown, so only the link changes owner, not
            // the folder it leads to.
            QVERIFY(QFile::link(folder, given));
            if (kind == QLatin1String("foreign-owned link"))
                QVERIFY(planted::giveToOtherUser(given));
        }
        if (kind == QLatin1String("acl parent"))
            QVERIFY(setAccessList(base, QStringLiteral("u:nobody:rwx")));
        if (kind == QLatin1String("acl group")) {
            // The mode is narrowed first so that the group's write can only come from the named
            // group entry, which the refusal must name as an access list entry.
            QVERIFY(planted::setMode(folder, 0700));
            QVERIFY(setAccessList(folder, QStringLiteral("g:nogroup:rwx")));
        }
        if (kind == QLatin1String("acl masked")) {
            QVERIFY(planted::setMode(folder, 0700));
            QVERIFY(setAccessList(folder, QStringLiteral("u:nobody:rwx,m::rx")));
        }
        if (kind == QLatin1String("sticky parent") || kind == QLatin1String("open parent"))
            QVERIFY(planted::setMode(base, kind == QLatin1String("sticky parent") ? 01777 : 0777));
        if (kind == QLatin1String("foreign parent")) {
            // Its owner can rename the member's folder away, sticky bit or not.
            QVERIFY(planted::setMode(base, 01755));
            QVERIFY(planted::giveToOtherUser(base));
        }
        if (kind == QLatin1String("0777"))
            QVERIFY(planted::setMode(folder, 0777));
        if (kind == QLatin1String("private group") || kind == QLatin1String("other group")) {
            // 0770 makes the folder group-writable. For "private group" the group stays the one it
            // was made with, which claim accepts; for "other group" the group is changed to 65534,
            // which claim refuses.
            QVERIFY(planted::setMode(folder, 0770));
            if (kind == QLatin1String("other group"))
                QVERIFY(planted::giveToOtherUser(folder, true));
        }
        if (kind == QLatin1String("foreign") || kind == QLatin1String("foreign link"))
            QVERIFY(planted::giveToOtherUser(folder));
        // The immutable flag lasts as long as this optional, until the function returns, so the
        // folder cannot be chmod-ed during claim. Its destructor then clears the flag so the
        // temporary root can be removed.
        std::optional<planted::Immutable> frozen;
        if (kind == QLatin1String("unnarrowable")) {
            frozen.emplace(folder);
            if (!frozen->isSet())
                QSKIP("this file system cannot make a folder immutable");
        }
        // For "missing" and "file" there is no folder to snapshot, so the list stays empty and the
        // unchanged check below is skipped.
        const QStringList before = QFileInfo(folder).isDir() ? state(folder) : QStringList();

        const Result<QString> claimed = DataFolder::claim(given, kApplicationFiles);

        if (!refusal.isEmpty()) {
            // A refusal must name the data folder by the path as given, not as resolved, then give
            // the reason, and leave every mode and byte in the folder as it was.
            QVERIFY(!claimed);
            QVERIFY2(
                claimed.error().message.startsWith(QStringLiteral("the data folder %1").arg(given)),
                qPrintable(claimed.error().message));
            QVERIFY2(claimed.error().message.contains(refusal),
                     qPrintable(claimed.error().message));
            if (!before.isEmpty())
                QCOMPARE(state(folder), before);
            return;
        }
        QVERIFY2(claimed, qPrintable(claimed ? QString() : claimed.error().message));
        // On success claim returns the resolved path, so for "link" this is the real folder, not
        // the link.
        QCOMPARE(claimed.value(), QFileInfo(folder).canonicalFilePath());
        PT_COMPARE_MODE(folder, 0700);
        // For "missing" the folder is made by claim, so only its 0700 mode can be checked.
        if (kind == QLatin1String("missing"))
            return;
        if (kind == QLatin1String("unrelated")) {
            // Only the folder itself changed.
            QStringList expected = before;
            // Only the "." entry moves from 755 to 700, and every entry inside must match the
            // earlier snapshot. A folder with none of the application's files is narrowed but its
            // contents are not.
            expected.replaceInStrings(QRegularExpression(QStringLiteral("^\\. 755$")),
                                      QStringLiteral(". 700"));
            QCOMPARE(state(folder), expected);
            return;
        }
        if (kind == QLatin1String("own")) {
            // It kept everyone out already: start-up does not visit every file.
            PT_COMPARE_MODE(folder + QStringLiteral("/UserDefaults.ini"), 0644);
            return;
        }
        // The remaining kinds had their contents narrowed: group and other bits are dropped and
        // owner bits kept, so 0755 folders become 0700 and 0644 files become 0600.
        PT_COMPARE_MODE(folder + QStringLiteral("/Documents"), 0700);
        PT_COMPARE_MODE(folder + QStringLiteral("/Documents/Downloads"), 0700);
        PT_COMPARE_MODE(folder + QStringLiteral("/Documents/Downloads/t.mp3"), 0600);
        PT_COMPARE_MODE(folder + QStringLiteral("/UserDefaults.ini"), 0600);
        // Narrowing works on the folder the link leads to; the link itself stays in place.
        if (kind == QLatin1String("link"))
            QVERIFY(QFileInfo(given).isSymLink());
    }

    // The application as a member starts it, on a prepared folder: links in the places of its
    // files that lead to the member's files elsewhere. It says why it cannot use the folder,
    // ends with status 1, and neither those files nor anything in the folder changes.
    void applicationRefusesAForeignFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fromEnvironment"); // PULSETIDE_HOME instead of --home
        // The last row's message also carries the folder's mode, as written in octal by the
        // application.
        QTest::addColumn<QString>("message");
        QTest::newRow("another user's, --home")
            << "foreign" << false << "belongs to another user (uid 65534)";
        QTest::newRow("another user's, PULSETIDE_HOME")
            << "foreign" << true << "belongs to another user (uid 65534)";
        QTest::newRow("open to every user, --home")
            << "0777" << false << "can be written by every user (mode 0777)";
    }
    void applicationRefusesAForeignFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fromEnvironment);
        QFETCH(QString, message);
        if (!haveApplication())
            QSKIP("PT_APPLICATION_BINARY names no application binary (run it through ctest)");
        if (kind == QLatin1String("foreign") && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        // The data folder and the member's files elsewhere are siblings under the temporary root,
        // so the links below point outside the data folder.
        const QString folder = m_root->filePath(QStringLiteral("shared"));
        const QString elsewhere = m_root->filePath(QStringLiteral("member"));
        // Each target records its bytes and mode (0640 by default here), so any write or chmod
        // through a planted link shows up afterwards.
        const planted::Target options(elsewhere + QStringLiteral("/.bashrc"), "alias ls='ls -F'\n");
        const planted::Target store(elsewhere + QStringLiteral("/notes.json"), "{\"mine\": 1}",
                                    0600);
        const planted::Target database(elsewhere + QStringLiteral("/photos.db"), "SQLite?", 0644);
        QVERIFY(options.isMade() && store.isMade() && database.isMade());
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Documents")));
        // These links take the names the application uses for its files. If it opened, wrote or
        // chmod-ed through them before refusing, the member's files outside would change.
        QVERIFY(QFile::link(options.path(), folder + QStringLiteral("/UserDefaults.ini")));
        QVERIFY(QFile::link(store.path(), folder + QStringLiteral("/secure-store.json")));
        QVERIFY(
            QFile::link(database.path(), folder + QStringLiteral("/Documents/pulsetide.sqlite3")));
        // A queue file the other user can read and write.
        const QString queue =
            folder + QStringLiteral("/Documents/EssentialsService_TaskQueue.sqlite3");
        // An empty queue file that every user can read and write, inside folders every user can
        // write.
        QVERIFY(planted::writeBytes(queue, ""));
        QVERIFY(planted::setMode(queue, 0666));
        for (const QString &path : {folder, folder + QStringLiteral("/Documents")})
            QVERIFY(planted::setMode(path, 0777));
        if (kind == QLatin1String("foreign")) {
            // Everything, including the links themselves, is given to nobody. The folder is then
            // set to 0755 so the only reason left to refuse it is the other owner; root may chmod
            // a folder it no longer owns.
            for (const QString &path : {folder, folder + QStringLiteral("/Documents"), queue,
                                        folder + QStringLiteral("/UserDefaults.ini"),
                                        folder + QStringLiteral("/secure-store.json"),
                                        folder + QStringLiteral("/Documents/pulsetide.sqlite3")})
                QVERIFY(planted::giveToOtherUser(path));
            QVERIFY(planted::setMode(folder, 0755));
        }
        const QStringList before = state(folder);

        QProcess app;
        QProcessEnvironment environment = applicationEnvironment();
        QStringList arguments{QStringLiteral("--exit-after"), QStringLiteral("1")};
        // The same folder is named either through PULSETIDE_HOME or through --home placed before
        // the other arguments, and both must be refused with the same message.
        if (fromEnvironment)
            environment.insert(QStringLiteral("PULSETIDE_HOME"), folder);
        else
            arguments = QStringList{QStringLiteral("--home"), folder} + arguments;
        app.setProcessEnvironment(environment);
        app.start(qEnvironmentVariable("PT_APPLICATION_BINARY"), arguments);
        QVERIFY(app.waitForFinished(60000));
        // Standard error is read only after the process ends; the refusal message is looked for
        // there.
        const QString output = QString::fromLocal8Bit(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        // Exit code 1 is the refusal; on failure the application's output is shown to explain why.
        QVERIFY2(app.exitCode() == 1, qPrintable(output));
        QVERIFY2(output.contains(
                     QStringLiteral("pulsetide: the data folder %1 %2").arg(folder, message)),
                 qPrintable(output));
        // The member's files behind the links, and every entry in the data folder, must be exactly
        // as they were before the run.
        PT_VERIFY_UNCHANGED(options);
        PT_VERIFY_UNCHANGED(store);
        PT_VERIFY_UNCHANGED(database);
        QCOMPARE(state(folder), before);
    }

    // A data folder reached through a link, left 0755 with 0644 files by an earlier version: the
    // application narrows the folder the link leads to and everything in it, and keeps the link.
    void applicationNarrowsALinkedFolder()
    {
        if (!haveApplication())
            QSKIP("PT_APPLICATION_BINARY names no application binary (run it through ctest)");
        // The real folder sits two levels down and is reached only through home-link. writeBytes
        // makes the missing parent folders.
        const QString folder = m_root->filePath(QStringLiteral("disk/pulsetide"));
        const QString link = m_root->filePath(QStringLiteral("home-link"));
        const QString track = folder + QStringLiteral("/Documents/Downloads/1.mp3");
        const QString image = folder + QStringLiteral("/Caches/images/ab12");
        QVERIFY(planted::writeBytes(track, "mp3"));
        QVERIFY(planted::writeBytes(image, "png"));
        // The earlier version's options: the folder holds the application's data.
        QVERIFY(planted::writeBytes(folder + QStringLiteral("/UserDefaults.ini"), "[General]\n"));
        // Every folder is opened to 0755 and both files to 0644, the state an earlier version
        // left.
        for (const QString &path :
             {folder, folder + QStringLiteral("/Documents"), folder + QStringLiteral("/Caches"),
              folder + QStringLiteral("/Documents/Downloads"),
              folder + QStringLiteral("/Caches/images")})
            QVERIFY(planted::setMode(path, 0755));
        QVERIFY(planted::setMode(track, 0644) && planted::setMode(image, 0644));
        QVERIFY(QFile::link(folder, link));

        QProcess app;
        app.setProcessEnvironment(applicationEnvironment());
        // The application is given the link, not the real folder.
        app.start(
            qEnvironmentVariable("PT_APPLICATION_BINARY"),
            {QStringLiteral("--home"), link, QStringLiteral("--exit-after"), QStringLiteral("1")});
        QVERIFY(app.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(app.readAllStandardError());
        // Unlike the refusal tests, this run must end normally with exit code 0.
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
                 qPrintable(output));

        QVERIFY(QFileInfo(link).isSymLink());
        // Modes are read on the real paths, since modeOf does not follow links; every folder must
        // come down to 0700.
        for (const QString &path :
             {folder, folder + QStringLiteral("/Documents"), folder + QStringLiteral("/Caches"),
              folder + QStringLiteral("/Documents/Downloads"),
              folder + QStringLiteral("/Caches/images")})
            PT_COMPARE_MODE(path, 0700);
        PT_COMPARE_MODE(track, 0600);
        PT_COMPARE_MODE(image, 0600);
        // It ran in the folder: the database is there.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Documents/pulsetide.sqlite3")));
    }

    // A group counts as the member's own only when nobody else is in it, also as their primary
    // group (which the group's own member list never names). The accounts come from files of
    // the test's, read through nss_wrapper as the system's would be.
    void applicationRefusesAGroupThatIsAnotherAccountsPrimaryGroup_data()
    {
        QTest::addColumn<bool>("lodger");
        QTest::newRow("the member alone in the group") << false;
        QTest::newRow("another account's primary group") << true;
    }
    void applicationRefusesAGroupThatIsAnotherAccountsPrimaryGroup()
    {
        QFETCH(bool, lodger);
        if (!haveApplication())
            QSKIP("PT_APPLICATION_BINARY names no application binary (run it through ctest)");
        // A fixed multiarch path; on hosts without the library there, the test is skipped.
        const QString wrapper = QStringLiteral("/usr/lib/x86_64-linux-gnu/libnss_wrapper.so");
        if (!QFileInfo::exists(wrapper))
            QSKIP("nss_wrapper is missing: install libnss-wrapper");
        // These lookups run in the test itself, before any wrapper is loaded, so they read the
        // system's real accounts. The names are copied into QByteArrays at once.
        const passwd *member = ::getpwuid(::geteuid());
        const group *own = member ? ::getgrgid(member->pw_gid) : nullptr;
        QVERIFY(member && own);
        const QByteArray name(member->pw_name);
        const QByteArray groupName(own->gr_name);
        if (name != groupName)
            QSKIP("the member's primary group is not named like the member");
        // The wrapped passwd file holds only the member, with their real uid, gid and home, and an
        // empty comment field.
        QByteArray accounts = name + ":x:" + QByteArray::number(member->pw_uid) + ':' +
                              QByteArray::number(member->pw_gid) + "::" + member->pw_dir +
                              ":/bin/sh\n";
        // The lodger's primary gid is the member's group, but the group file below lists no
        // members, so only the passwd file reveals that someone else is in the group.
        if (lodger)
            accounts += "lodger:x:4242:" + QByteArray::number(member->pw_gid) + "::/:/bin/sh\n";
        const QString passwdFile = m_root->filePath(QStringLiteral("passwd"));
        const QString groupFile = m_root->filePath(QStringLiteral("group"));
        QVERIFY(planted::writeBytes(passwdFile, accounts));
        QVERIFY(planted::writeBytes(
            groupFile, groupName + ":x:" + QByteArray::number(member->pw_gid) + ":\n"));
        const QString folder = m_root->filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(folder));
        // A group-writable folder is accepted only when its group counts as the member's own.
        QVERIFY(planted::setMode(folder, 0770));

        QProcess app;
        QProcessEnvironment environment = applicationEnvironment();
        // Preloading nss_wrapper with these two variables makes the application's user and group
        // lookups read the test's files instead of the system's.
        environment.insert(QStringLiteral("LD_PRELOAD"), wrapper);
        environment.insert(QStringLiteral("NSS_WRAPPER_PASSWD"), passwdFile);
        environment.insert(QStringLiteral("NSS_WRAPPER_GROUP"), groupFile);
        app.setProcessEnvironment(environment);
        app.start(qEnvironmentVariable("PT_APPLICATION_BINARY"),
                  {QStringLiteral("--home"), folder, QStringLiteral("--exit-after"),
                   QStringLiteral("0")});
        QVERIFY(app.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        // With the member alone in the group, the 0770 folder is taken and the run must succeed.
        if (!lodger) {
            QVERIFY2(app.exitCode() == 0, qPrintable(output));
            return;
        }
        QVERIFY2(app.exitCode() == 1, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("pulsetide: the data folder %1 can be written by "
                                                "the group %2 (mode 0770)")
                                     .arg(folder, QString::fromLocal8Bit(groupName))),
                 qPrintable(output));
        // The refusal comes before the application creates anything in the folder.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Documents")));
    }

    // In a sandbox (a user namespace) the folders above the home that root owns outside it show
    // as the overflow uid, the same as a folder of "nobody"'s seen from there: the application
    // takes a data folder under such a parent, which outside the sandbox it refuses.
    void applicationInASandboxTakesAFolderUnderAnUnmappedParent()
    {
        if (!haveApplication())
            QSKIP("PT_APPLICATION_BINARY names no application binary (run it through ctest)");
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        // The parent is given to nobody at 0755, while the data folder inside stays root's and
        // private.
        const QString parent = m_root->filePath(QStringLiteral("outside"));
        const QString folder = parent + QStringLiteral("/mine");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(planted::setMode(parent, 0755) && planted::setMode(folder, 0700));
        QVERIFY(planted::giveToOtherUser(parent));

        QProcess sandboxed;
        sandboxed.setProcessEnvironment(applicationEnvironment());
        // --map-root-user maps only the current uid, root, into the namespace. The parent's owner
        // 65534 has no mapping there, so it shows as the overflow uid.
        sandboxed.start(QStringLiteral("unshare"),
                        {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                         qEnvironmentVariable("PT_APPLICATION_BINARY"), QStringLiteral("--home"),
                         folder, QStringLiteral("--exit-after"), QStringLiteral("1")});
        // If unshare cannot be started, there is no sandbox to test in.
        if (!sandboxed.waitForStarted())
            QSKIP("no unshare here");
        QVERIFY(sandboxed.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(sandboxed.readAllStandardError());
        // A failure whose output has no "pulsetide:" line is treated as unshare failing to set up
        // the namespace, so the test is skipped rather than failed.
        if (sandboxed.exitCode() != 0 && !output.contains(QLatin1String("pulsetide:")))
            QSKIP(qPrintable(QStringLiteral("no user namespace here: ") + output.trimmed()));
        QVERIFY2(sandboxed.exitStatus() == QProcess::NormalExit && sandboxed.exitCode() == 0,
                 qPrintable(output));
        // The database being created inside the folder shows the application took it and ran
        // there.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Documents/pulsetide.sqlite3")));
    }

private:
    // The path to the application comes only from PT_APPLICATION_BINARY; when it is unset, every
    // test that starts the application is skipped.
    static bool haveApplication() { return !qEnvironmentVariableIsEmpty("PT_APPLICATION_BINARY"); }

    QProcessEnvironment applicationEnvironment() const
    {
        // The application runs without a display, with a runtime folder of the test's own, with
        // the session bus off and a fake audio sink. PULSETIDE_HOME is removed so that a value
        // inherited from the shell never reaches it; only the environment row sets it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.insert(QStringLiteral("PT_AUDIO_SINK"), QStringLiteral("fakesink"));
        environment.remove(QStringLiteral("PULSETIDE_HOME"));
        return environment;
    }

    // Optional so that init() can replace it before each row; m_runtime is made once and shared by
    // every run of the application.
    std::optional<QTemporaryDir> m_root;
    QTemporaryDir m_runtime;
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
