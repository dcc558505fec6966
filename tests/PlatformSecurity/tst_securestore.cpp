/*
 * Tests the file-backed secret store, the Base64 helpers and the random byte source. Each store
 * test works in its own QTemporaryDir and opens fresh FileSecureStore instances on the same path,
 * so it checks what reached disk rather than what one instance holds. write and remove report
 * success by returning an empty value, which is why the tests assert on their negation. read
 * returns a result whose ok() separates a failure from a missing item, and a missing item is an
 * empty optional. The helpers in the anonymous namespace read permission bits with stat, create
 * files with chosen permissions and widen the process umask for one scope.
 */
#include "Platform/Security/Base64.h"
#include "Platform/Security/FileSecureStore.h"
#include "Platform/Security/SecureRandom.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

using namespace pt;

namespace {

const QString kService = QStringLiteral("com.pulsetide.app");
const QString kAccount = QStringLiteral("0123456789abcdef0123456789abcdef");

// Returns only the permission bits (masked with 0777), so results compare directly with octal
// modes such as 0600. A failed stat returns -1, which never equals an expected mode.
int fileMode(const QString &path)
{
    // Value-initialised so that no field is left indeterminate when stat fails.
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// Creates or truncates the file and sets its mode after closing it, so the final permissions are
// exactly those given and do not depend on the umask.
void writeFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

// Makes new files world-readable unless the store narrows them itself.
class PermissiveUmask
{
public:
    // umask returns the previous mask, which is kept so the destructor can put it back. With a
    // mask of 0, any narrowing of a new file's mode has to come from the store itself.
    PermissiveUmask() : m_old(::umask(0)) {}
    ~PermissiveUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

class TestSecureStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void itemsPersistAcrossInstances()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.json"));
        {
            FileSecureStore store(path);
            // Three writes, the third to a key that already exists, so the reopened store must
            // show a replacement and not a second entry.
            QVERIFY(!store.write(kService, kAccount, QByteArray("first")));
            // The value holds the bytes 0x00 and 0xff, to check that binary data survives the
            // round trip through the file.
            QVERIFY(!store.write(kService, QStringLiteral("other"), QByteArray("\x00\xff", 2)));
            QVERIFY(!store.write(kService, kAccount, QByteArray("replaced")));
        }
        FileSecureStore reopened(path);
        QCOMPARE(reopened.read(kService, kAccount).value(), QByteArray("replaced"));
        QCOMPARE(reopened.read(kService, QStringLiteral("other")).value(),
                 QByteArray("\x00\xff", 2));
        // An unknown service is not an error: ok() is true and the value is an empty optional.
        const auto missing = reopened.read(QStringLiteral("another.service"), kAccount);
        QVERIFY(missing.ok());
        QVERIFY(!missing.value().has_value());

        QVERIFY(!reopened.remove(kService, kAccount));
        QVERIFY(!reopened.remove(kService, kAccount)); // already gone: not an error
        // Fresh instances read the file again, so these lines check that the removal reached disk
        // and left the other account in place.
        QVERIFY(!FileSecureStore(path).read(kService, kAccount).value().has_value());
        QVERIFY(FileSecureStore(path).read(kService, QStringLiteral("other")).value());
    }

    // A file that holds an item twice (edited by hand, or by another program): once removed,
    // the item reads as gone, and the other items stay.
    void removeTakesEveryCopy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.json"));
        // Two items share service s and account a but carry different data.
        writeFile(path,
                  R"({"version":1,"items":[)"
                  R"({"service":"s","account":"a","data":"Zmlyc3Q="},)"
                  R"({"service":"s","account":"b","data":"b3RoZXI="},)"
                  R"({"service":"s","account":"a","data":"c2Vjb25k"}]})",
                  QFile::ReadOwner | QFile::WriteOwner);
        FileSecureStore store(path);
        // The duplicated key still reads without an error.
        QCOMPARE(store.read(QStringLiteral("s"), QStringLiteral("a")).value(), QByteArray("first"));

        QVERIFY(!store.remove(QStringLiteral("s"), QStringLiteral("a")));

        // Read through a new instance so that only what remove wrote to disk counts: no copy of
        // s/a may survive.
        const auto removed = FileSecureStore(path).read(QStringLiteral("s"), QStringLiteral("a"));
        QVERIFY(removed.ok());
        QCOMPARE(removed.value(), std::nullopt);
        QCOMPARE(FileSecureStore(path).read(QStringLiteral("s"), QStringLiteral("b")).value(),
                 QByteArray("other"));
    }

    void fileIsOwnerOnlyEvenUnderAPermissiveUmask()
    {
        PermissiveUmask umask;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.json"));
        FileSecureStore store(path);
        QVERIFY(!store.write(kService, kAccount, QByteArray("secret")));
        // The file must be 0600 even though the umask of 0 would let it be created wider.
        QCOMPARE(fileMode(path), 0600);

        // A store file that someone left readable is narrowed by the next write.
        const QString loose = dir.filePath(QStringLiteral("loose.json"));
        writeFile(loose, R"({"version":1,"items":[]})",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QCOMPARE(fileMode(loose), 0644);
        // The file was 0644 before this call; one write through a new instance must leave it at
        // 0600.
        QVERIFY(!FileSecureStore(loose).write(kService, kAccount, QByteArray("secret")));
        QCOMPARE(fileMode(loose), 0600);
        // Written by rename: no temporary file is left beside the store.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    void corruptFileIsReportedAndKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.json"));
        const QByteArray garbage("{not json");
        writeFile(path, garbage, QFile::ReadOwner | QFile::WriteOwner);
        FileSecureStore store(path);
        const auto read = store.read(kService, kAccount);
        // Unparseable JSON gives a failed read with the Corrupt code, which is distinct from the
        // missing-item case, where ok() is true.
        QVERIFY(!read.ok());
        QCOMPARE(read.error().code, int(SecureStoreError::Corrupt));
        // A write to a corrupt file returns an error instead of replacing the file, and the lines
        // after it check that the bytes on disk are unchanged.
        QVERIFY(store.write(kService, kAccount, QByteArray("new")).has_value());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), garbage);
    }

    void standardStoreLivesInTheHome()
    {
        test::TempHome home;
        // standard() is called twice, and the second call must find the same file, so the value
        // written here reads back.
        QVERIFY(!SecureStore::standard()->write(kService, kAccount, QByteArray("pw")));
        // The standard store is expected at secure-store.json directly inside the temporary home,
        // with owner-only permissions.
        const QString path = home.path() + QStringLiteral("/secure-store.json");
        QVERIFY(QFile::exists(path));
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(SecureStore::standard()->read(kService, kAccount).value(), QByteArray("pw"));
    }

    // These are the RFC 4648 test vectors, covering every padding case: lengths of 1, 2 and 0 mod
    // 3 give two '=', one '=' and none. The last row uses the bytes fb ff, whose six-bit groups 62
    // and 63 map to '+' and '/' in the standard alphabet.
    void base64FollowsRfc4648_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("f") << QByteArray("f") << QStringLiteral("Zg==");
        QTest::newRow("fo") << QByteArray("fo") << QStringLiteral("Zm8=");
        QTest::newRow("foo") << QByteArray("foo") << QStringLiteral("Zm9v");
        QTest::newRow("foob") << QByteArray("foob") << QStringLiteral("Zm9vYg==");
        QTest::newRow("fooba") << QByteArray("fooba") << QStringLiteral("Zm9vYmE=");
        QTest::newRow("foobar") << QByteArray("foobar") << QStringLiteral("Zm9vYmFy");
        QTest::newRow("standard alphabet") << QByteArray::fromHex("fbff") << QStringLiteral("+/8=");
    }
    void base64FollowsRfc4648()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // Each row is checked in both directions, so decoding must undo encoding exactly,
        // including for the empty case.
        QCOMPARE(base64Encode(bytes), text);
        QCOMPARE(base64Decode(text).value(), bytes);
    }

    void base64RejectsForeignCharacters()
    {
        // A character outside the alphabet makes decode return an empty optional instead of
        // skipping the character. '-' and '_' are the URL-safe replacements for '+' and '/', and
        // they must be refused too.
        QVERIFY(!base64Decode(QStringLiteral("Zm9v!")).has_value());
        QVERIFY(!base64Decode(QStringLiteral("-_8=")).has_value()); // URL alphabet
    }

    void randomPasswordText()
    {
        // Two independent 16-byte draws. They match by chance with probability 2^-128, so the
        // inequality check below does not fail spuriously.
        const auto a = secureRandomBytes(16);
        const auto b = secureRandomBytes(16);
        QVERIFY(a && b);
        QCOMPARE(a->size(), 16);
        QVERIFY(*a != *b);
        const QString text = base64Encode(*a);
        // 16 bytes are five full 3-byte groups, giving 20 characters, plus one leftover byte that
        // encodes as two characters and "==", giving 24.
        QCOMPARE(text.size(), 24);
        QVERIFY(text.endsWith(QLatin1String("==")));
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_securestore.moc"
