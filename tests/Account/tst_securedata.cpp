/*
 * Checks how SecureDataService seals strings and how AccountService stores and merges accounts.
 * Stored tokens are read straight from the Account table and opened by openContainer, an OpenSSL
 * reading independent of the service, using the password text from the standard secure store.
 * Other tests seal and open through the service to show fresh output per call and rejection of
 * altered, truncated or empty input. They also show failure once the password is replaced or
 * unreadable. The last two check merging and date round trips.
 */
#include "Account/UnreadableSecureStore.h"
#include "Api/ApiTestEnvironment.h"
#include "Services/Account/AccountService.h"

#include <QLoggingCategory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

using namespace pt;
using Env = pt::test::ApiTestEnvironment;

namespace {

// The container read back with OpenSSL directly, by the published layout: version 3, options
// 1, two 8-byte salts, a 16-byte vector, AES-256-CBC ciphertext, HMAC-SHA256 over the rest;
// both keys PBKDF2-HMAC-SHA1 with 15707 rounds. Written apart from the production routine so
// that the two cannot share a mistake.
std::optional<QByteArray> openContainer(const QByteArray &container, const QByteArray &password)
{
    // The smallest accepted container is the 34-byte header (two format bytes, two salts, vector),
    // one 16-byte cipher block and the 32-byte MAC: 82 bytes.
    if (container.size() < 34 + 16 + 32 || container.at(0) != 3 || container.at(1) != 1)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const unsigned char *>(container.constData());
    unsigned char encryptionKey[32];
    unsigned char hmacKey[32];
    if (!PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes + 2, 8, 15707,
                           EVP_sha1(), 32, encryptionKey) ||
        !PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes + 10, 8, 15707,
                           EVP_sha1(), 32, hmacKey))
        return std::nullopt;

    // Everything before the trailing 32-byte MAC is signed, header included, so a change to any
    // byte is caught before decryption starts.
    const int signedLength = int(container.size()) - 32;
    unsigned char mac[32];
    unsigned int macLength = 0;
    HMAC(EVP_sha256(), hmacKey, 32, bytes, size_t(signedLength), mac, &macLength);
    if (macLength != 32 || CRYPTO_memcmp(mac, bytes + signedLength, 32) != 0)
        return std::nullopt;

    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    // Sized to the whole signed part, which exceeds the ciphertext by 34 bytes, more than the one
    // extra block decryption may write; trimmed below to the real length.
    QByteArray plaintext(signedLength, '\0');
    auto *out = reinterpret_cast<unsigned char *>(plaintext.data());
    int written = 0;
    int last = 0;
    const bool ok =
        EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, encryptionKey, bytes + 18) == 1 &&
        EVP_DecryptUpdate(context, out, &written, bytes + 34, signedLength - 34) == 1 &&
        EVP_DecryptFinal_ex(context, out + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return std::nullopt;
    plaintext.resize(written + last);
    return plaintext;
}

QByteArray storedPassword()
{
    const auto item =
        SecureStore::standard()->read(Env::BundleIdentifier, SecureDataService::ItemName);
    // An empty array when the item is missing or holds no value.
    return item && item.value() ? *item.value() : QByteArray();
}

QByteArray storedTokenColumn()
{
    QByteArray value;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement =
            db.prepare(QStringLiteral("SELECT encryptedAuthenticationToken FROM Account"));
        // Only the first Account row is read; with no row the result stays empty.
        if (statement.step() == SqlStatement::Step::Row)
            value = statement.value(0).toByteArray();
    });
    return value;
}

// Builds an account as the server would send it; with no token the copy carries none.
AccountPtr serverCopy(const QString &identifier, const std::optional<QString> &token)
{
    auto copy = RecordStore::make<Account>();
    copy->setIdentifier(identifier);
    copy->setAccount(Env::DemoEmail);
    copy->setCustomerIdentifier(QStringLiteral("42"));
    copy->setServerCreatedAt(QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC));
    copy->setServerUpdatedAt(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    if (token)
        copy->setCleartextAuthenticationToken(*token);
    return copy;
}

} // namespace

class TestSecureData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init() { m_env.emplace(m_server); }
    void cleanup() { m_env.reset(); }

    void storedTokenOpensWithPlainOpenSsl_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("size");
        // Sizes follow the layout: 34 header bytes, the UTF-8 text padded up to the next whole
        // 16-byte block, and 32 MAC bytes. Empty, 15-byte and the 10-byte non-ASCII text pad to
        // one block (82), while 16 bytes needs a full extra padding block (98).
        QTest::newRow("empty") << "" << 82;
        QTest::newRow("16 bytes") << "0123456789abcdef" << 98;
        QTest::newRow("15 bytes") << "0123456789abcde" << 82;
        // The demo token's UTF-8 form must be 16 to 31 bytes, taking two blocks.
        QTest::newRow("demo token") << Env::DemoToken << 34 + 32 + 32;
        QTest::newRow("non-ASCII") << QStringLiteral("t\u00f6ken-\u2713") << 82;
    }
    void storedTokenOpensWithPlainOpenSsl()
    {
        QFETCH(QString, token);
        QFETCH(int, size);

        QVERIFY(AccountService().handleUpdatedAccount(serverCopy(QStringLiteral("1"), token)));
        const QByteArray container = storedTokenColumn();
        QCOMPARE(container.size(), size);
        QCOMPARE(openContainer(container, storedPassword()), token.toUtf8());
    }

    void passwordTextIsSixteenRandomBytesInBase64()
    {
        // Sealing once makes sure a password text exists before it is read.
        QVERIFY(SecureDataService::shared().encryptPlaintextError(QStringLiteral("x")));
        const QByteArray password = storedPassword();
        // Sixteen bytes encode to 24 Base64 characters, ending in two padding characters since 16
        // leaves one byte over groups of three.
        QCOMPARE(password.size(), 24);
        QVERIFY(password.endsWith("=="));
        QCOMPARE(QByteArray::fromBase64(password, QByteArray::AbortOnBase64DecodingErrors).size(),
                 16);
        // Created once: using the service again keeps it.
        SecureDataService::shared()._inspectAndInitialiseKeychain();
        QCOMPARE(storedPassword(), password);
    }

    void containersAreFreshAndTamperEvident()
    {
        const SecureDataService &service = SecureDataService::shared();
        const auto first = service.encryptPlaintextError(QStringLiteral("same"));
        const auto second = service.encryptPlaintextError(QStringLiteral("same"));
        QVERIFY(first && second);
        // Sealing the same text twice must not give the same bytes.
        QVERIFY(*first != *second);
        QCOMPARE(service.decryptPlaintextError(*first), QStringLiteral("same"));
        QCOMPARE(service.decryptPlaintextError(*second), QStringLiteral("same"));

        // Every byte fails alike; one warning per attempt would bury the test's output.
        QLoggingCategory::setFilterRules(
            QStringLiteral("pt.security.warning=false\npt.account.warning=false"));
        for (int i = 0; i < first->size(); ++i) {
            QByteArray changed = *first;
            // Flipping one bit per byte covers format bytes, salts, vector, ciphertext and MAC in
            // turn; each altered copy must be refused.
            changed[i] = char(changed[i] ^ 0x40);
            QVERIFY2(!service.decryptPlaintextError(changed), qPrintable(QString::number(i)));
        }
        QVERIFY(!service.decryptPlaintextError(first->left(first->size() - 1)));
        QVERIFY(!service.decryptPlaintextError(QByteArray()));
        QLoggingCategory::setFilterRules(QString());
    }

    void anotherPasswordTextOpensNothing()
    {
        const SecureDataService &service = SecureDataService::shared();
        const auto sealed = service.encryptPlaintextError(QStringLiteral("token"));
        QVERIFY(sealed);
        // createMaster replaces the stored password text, so a container sealed before it no
        // longer opens.
        QVERIFY(service.createMaster());
        QVERIFY(!service.decryptPlaintextError(*sealed));
    }

    void withoutPasswordTextNothingIsSealedOrOpened()
    {
        const auto sealed = SecureDataService::shared().encryptPlaintextError(QStringLiteral("t"));
        QVERIFY(sealed);
        // While locked is alive the service must neither seal nor open, even a container sealed
        // just before.
        ScopedSecureStore locked(std::make_shared<UnreadableSecureStore>());
        QVERIFY(!SecureDataService::shared().encryptPlaintextError(QStringLiteral("t")));
        QVERIFY(!SecureDataService::shared().decryptPlaintextError(*sealed));
    }

    void mergeTakesTheServersFieldsAndToken()
    {
        QVERIFY(AccountService().handleUpdatedAccount(serverCopy(QStringLiteral("1"), "tok")));
        const AccountPtr stored = AccountService().account();
        const QDateTime created = stored->createdAt();
        // A local-only change saved to the row, which the next merge must overwrite.
        stored->setCity(QStringLiteral("Old Town"));
        RecordStore::save(stored);

        // The same member again, without a token and without a city.
        QVERIFY(AccountService().handleUpdatedAccount(serverCopy(QStringLiteral("1"), {})));
        // Same pointer: the merge updates the live instance rather than making a new one.
        QCOMPARE(AccountService().account(), stored); // merged into the live row
        QVERIFY(stored->city().isEmpty());
        // No token from the server clears the stored one, and with it the active-account state.
        QVERIFY(stored->encryptedAuthenticationToken().isNull());
        QVERIFY(!AccountService().hasActiveAccount());
        QCOMPARE(stored->createdAt(), created);
    }

    void datesRoundTripToTheSecond()
    {
        auto copy = serverCopy(QStringLiteral("1"), "tok");
        const QDateTime dob(QDate(1990, 4, 12), QTime(23, 59, 58, 700), Qt::UTC);
        copy->setDob(dob);
        QVERIFY(AccountService().handleUpdatedAccount(copy));
        // Drops the test's reference so the reopened store cannot hand back this instance.
        copy.reset();
        RecordStore::close();
        QVERIFY(StorageService().open()); // a fresh read, not the live instance
        const AccountPtr stored = AccountService().account();
        // Stored dates keep whole seconds only, so the 700 ms are lost.
        QCOMPARE(stored->dob(), dob.addMSecs(-700));
        QCOMPARE(stored->serverCreatedAt(), QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC));
        QCOMPARE(stored->createdAt().timeSpec(), Qt::UTC);
    }

private:
    brandserver::BrandServer m_server;
    std::optional<test::ApiTestEnvironment> m_env;
};

QTEST_MAIN(TestSecureData)
#include "tst_securedata.moc"
