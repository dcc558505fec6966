/*
 * Tests PasswordEncryption's container format and error codes against Reference, an independent
 * OpenSSL reading of it: bytes 3 and 1, an 8-byte encryption salt, an 8-byte HMAC salt, a 16-byte
 * AES-256-CBC vector, the padded ciphertext, and a 32-byte HMAC-SHA256 over all preceding bytes,
 * each key derived by PBKDF2-HMAC-SHA1 from the UTF-8 password and its own salt. The first slot
 * relies on running before anything opens the cryptography module. The rest cover round trips and
 * sizes, fresh randomness, tampering, malformed input, empty passwords, reuse of derived keys and
 * byte-for-byte agreement with Reference.
 */
#include "Platform/Core/Modules.h"
#include "Platform/Security/PasswordEncryption.h"
#include "Support/TestSupport.h"

#include <QTemporaryDir>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

using namespace pt;
namespace PE = PasswordEncryption;

namespace {

const QString kPassword = QStringLiteral("q2Kh4t5mZ2QwC1gT5oLp5O==");

// A second reading of the container format, written straight from the layout with plain
// EVP calls, so that a mistake shared by encrypt() and decrypt() cannot go unnoticed.
struct Reference
{
    // Gives one 32-byte key; the format uses it twice, with the encryption salt and with the HMAC
    // salt, so the two keys differ.
    static QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt)
    {
        QByteArray key(32, '\0');
        PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), 15707, EVP_sha1(), 32,
                          reinterpret_cast<unsigned char *>(key.data()));
        return key;
    }

    // Always yields 32 bytes, the size of the container's trailing tag.
    static QByteArray hmac(const QByteArray &key, const QByteArray &data)
    {
        QByteArray mac(32, '\0');
        size_t length = 0;
        EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.constData(), size_t(key.size()),
                  reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
                  reinterpret_cast<unsigned char *>(mac.data()), 32, &length);
        return mac;
    }

    // One AES-256-CBC pass with OpenSSL's default PKCS#7 padding; the buffer leaves room for one
    // extra block, and nullopt reports a failed step such as bad padding on decryption.
    static std::optional<QByteArray> aes(bool encrypt, const QByteArray &key, const QByteArray &iv,
                                         const QByteArray &input)
    {
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        QByteArray out(input.size() + 16, '\0');
        int n1 = 0, n2 = 0;
        auto *o = reinterpret_cast<unsigned char *>(out.data());
        const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
        const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
        const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
        bool ok = encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, k, v) == 1 &&
                                EVP_EncryptUpdate(ctx, o, &n1, in, int(input.size())) == 1 &&
                                EVP_EncryptFinal_ex(ctx, o + n1, &n2) == 1
                          : EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, k, v) == 1 &&
                                EVP_DecryptUpdate(ctx, o, &n1, in, int(input.size())) == 1 &&
                                EVP_DecryptFinal_ex(ctx, o + n1, &n2) == 1;
        EVP_CIPHER_CTX_free(ctx);
        if (!ok)
            return std::nullopt;
        // n1 + n2 is the real length: 17 bytes encrypt to 32, and decrypting those 32 gives back
        // 17.
        out.resize(n1 + n2);
        return out;
    }

    static std::optional<QByteArray> decrypt(const QByteArray &c, const QString &password)
    {
        // 82 is the smallest container: 34 header bytes, one 16-byte block (even empty plaintext
        // pads to one) and the 32-byte tag.
        if (c.size() < 82 || c.at(0) != 3 || c.at(1) != 1)
            return std::nullopt;
        const QByteArray pw = password.toUtf8();
        const QByteArray encKey = pbkdf2(pw, c.mid(2, 8));
        const QByteArray macKey = pbkdf2(pw, c.mid(10, 8));
        // The tag covers version bytes, salts, vector and ciphertext and is checked before
        // decrypting, so a wrong password is caught here.
        const QByteArray mac = hmac(macKey, c.left(c.size() - 32));
        if (mac != c.right(32))
            return std::nullopt;
        // The ciphertext runs from offset 34 up to the tag.
        return aes(false, encKey, c.mid(18, 16), c.mid(34, c.size() - 34 - 32));
    }

    static QByteArray encrypt(const QByteArray &plain, const QString &password,
                              const QByteArray &encSalt, const QByteArray &macSalt,
                              const QByteArray &iv)
    {
        const QByteArray pw = password.toUtf8();
        QByteArray c;
        // 34-byte header: version bytes 3 and 1, then the salts and vector exactly as given.
        c.append(char(3)).append(char(1)).append(encSalt).append(macSalt).append(iv);
        c.append(*aes(true, pbkdf2(pw, encSalt), iv, plain));
        // The tag is computed over every byte appended so far, with the key from the HMAC salt.
        c.append(hmac(pbkdf2(pw, macSalt), c));
        return c;
    }
};

} // namespace

class TestPasswordEncryption : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First, while the cryptography module is not open yet: without it nothing is encrypted
    // or decrypted, each call says so, and the module is found once it is there.
    void withoutItsModuleNothingIsEncrypted()
    {
        QTemporaryDir empty;
        // An empty directory hides the module, so the first encrypt fails at key derivation; each
        // of the three messages must appear and is kept from counting as a failure.
        Modules::setDirectoryForTests(empty.path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("No cryptography"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("key derivation failed"));
        const auto encrypted = PE::encrypt(QByteArray("token"), kPassword);
        QVERIFY(!encrypted.ok());
        QCOMPARE(encrypted.error().code, int(PE::KeyDerivationFailed));

        // Back to the usual directory: the next call finds the module and works.
        Modules::setDirectoryForTests({});
        const auto container = PE::encrypt(QByteArray("token"), kPassword);
        QVERIFY(container.ok());
        QCOMPARE(PE::decrypt(container.value(), kPassword).value(), QByteArray("token"));
    }

    void roundTripAndSize_data()
    {
        QTest::addColumn<QByteArray>("plaintext");
        QTest::addColumn<int>("expectedSize");
        // Size is 34 + padded ciphertext + 32, padding always adding 1 to 16 bytes: 0 to 15 bytes
        // give one block (82), 16 and 17 give two (98), 1000 gives 1008.
        QTest::newRow("empty") << QByteArray() << 82;
        QTest::newRow("one byte") << QByteArray("a") << 82;
        QTest::newRow("15 bytes") << QByteArray(15, 'x') << 82;
        QTest::newRow("16 bytes") << QByteArray(16, 'x') << 98;
        QTest::newRow("17 bytes") << QByteArray(17, 'x') << 98;
        QTest::newRow("utf-8 token") << QStringLiteral("tök€n-✓").toUtf8() << 82;
        QTest::newRow("1000 bytes") << QByteArray(1000, 'z') << 34 + 1008 + 32;
    }
    void roundTripAndSize()
    {
        QFETCH(QByteArray, plaintext);
        QFETCH(int, expectedSize);
        const auto container = PE::encrypt(plaintext, kPassword);
        QVERIFY(container.ok());
        QCOMPARE(container.value().size(), expectedSize);
        // Every container starts with the version bytes 3 and 1.
        QCOMPARE(quint8(container.value().at(0)), quint8(3));
        QCOMPARE(quint8(container.value().at(1)), quint8(1));
        const auto decrypted = PE::decrypt(container.value(), kPassword);
        QVERIFY(decrypted.ok());
        QCOMPARE(decrypted.value(), plaintext);
    }

    void sameTokenTwiceGivesDifferentContainers()
    {
        const QByteArray token("secret-token-123");
        const auto a = PE::encrypt(token, kPassword);
        const auto b = PE::encrypt(token, kPassword);
        QVERIFY(a.ok() && b.ok());
        // Salts and vector are fresh on each call; the offsets compared are those of the layout.
        QVERIFY(a.value() != b.value());
        QCOMPARE(a.value().mid(2, 8) == b.value().mid(2, 8), false);     // encryption salt
        QCOMPARE(a.value().mid(10, 8) == b.value().mid(10, 8), false);   // HMAC salt
        QCOMPARE(a.value().mid(18, 16) == b.value().mid(18, 16), false); // vector
        QCOMPARE(PE::decrypt(a.value(), kPassword).value(), token);
        QCOMPARE(PE::decrypt(b.value(), kPassword).value(), token);
    }

    void everyChangedByteIsRejected()
    {
        // 17 bytes give a 98-byte container, and each byte is flipped in turn: the first two fail
        // the format check, every other change, the tag's own bytes included, fails the HMAC
        // check.
        const auto container = PE::encrypt(QByteArray("abcdefghijklmnopq"), kPassword).value();
        for (qsizetype i = 0; i < container.size(); ++i) {
            QByteArray tampered = container;
            tampered[i] = char(tampered.at(i) ^ 0x01);
            const auto result = PE::decrypt(tampered, kPassword);
            QVERIFY2(!result.ok(), qPrintable(QStringLiteral("byte %1 accepted").arg(i)));
            const int expected = i < 2 ? PE::UnknownFormat : PE::HmacMismatch;
            QCOMPARE(result.error().code, expected);
        }
    }

    void wrongPasswordIsRejectedBeforeDecrypting()
    {
        // The key from the wrong password fails the tag check, so the expected error is
        // HmacMismatch, not a padding failure.
        const auto container = PE::encrypt(QByteArray("token"), kPassword).value();
        const auto result = PE::decrypt(container, QStringLiteral("another-password"));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, int(PE::HmacMismatch));
    }

    void malformedContainers_data()
    {
        // For "abc" this is 34 + 16 + 32 = 82 bytes.
        const QByteArray good = PE::encrypt(QByteArray("abc"), kPassword).value();
        QByteArray version2 = good;
        version2[0] = 2;
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<int>("code");
        QTest::newRow("empty") << QByteArray() << int(PE::TooShort);
        // Lengths of 34, 81 and 87 don't fit header, whole blocks and tag and are TooShort; 98
        // fits, one block too many, and fails the tag check instead.
        QTest::newRow("header only") << good.left(34) << int(PE::TooShort);
        QTest::newRow("truncated by one") << good.left(good.size() - 1) << int(PE::TooShort);
        QTest::newRow("partial block") << good + QByteArray(5, 'x') << int(PE::TooShort);
        QTest::newRow("extra block") << good + QByteArray(16, 'x') << int(PE::HmacMismatch);
        // Only byte 0 differs, and the expected code is UnknownFormat, not HmacMismatch.
        QTest::newRow("version 2") << version2 << int(PE::UnknownFormat);
    }
    void malformedContainers()
    {
        QFETCH(QByteArray, container);
        QFETCH(int, code);
        const auto result = PE::decrypt(container, kPassword);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, code);
    }

    void emptyPasswordIsRefusedBothWays()
    {
        const auto encrypted = PE::encrypt(QByteArray("token"), QString());
        QVERIFY(!encrypted.ok());
        QCOMPARE(encrypted.error().code, int(PE::EmptyPassword));
        const auto container = PE::encrypt(QByteArray("token"), kPassword).value();
        const auto decrypted = PE::decrypt(container, QString());
        QVERIFY(!decrypted.ok());
        QCOMPARE(decrypted.error().code, int(PE::EmptyPassword));
    }

    // Kept keys are reused only for the container whose salts made them.
    void derivedKeysOpenOnlyTheirContainer()
    {
        const QByteArray first = PE::encrypt(QByteArray("first"), kPassword).value();
        const QByteArray second = PE::encrypt(QByteArray("second"), kPassword).value();
        // The count is read as a difference, since earlier calls have already raised it.
        const quint64 before = PE::keyDerivationCount();
        const auto keys = PE::deriveKeysForContainer(first, kPassword);
        QVERIFY(keys.ok());
        // Deriving both keys for one container counts as one derivation.
        QCOMPARE(PE::keyDerivationCount() - before, 1u);
        QCOMPARE(PE::decryptWithKeys(first, *keys.value()).value(), QByteArray("first"));
        QCOMPARE(PE::decryptWithKeys(first, *keys.value()).value(), QByteArray("first"));
        // Decrypting twice with kept keys derived nothing more.
        QCOMPARE(PE::keyDerivationCount() - before, 1u);

        // second carries other salts, so keys made from first's salts are refused as ForeignKeys.
        QCOMPARE(PE::decryptWithKeys(second, *keys.value()).error().code, int(PE::ForeignKeys));
        QByteArray tampered = first;
        // Offset 40 lies in the ciphertext, which starts at 34, so the salts still match and only
        // the tag check can fail.
        tampered[40] = char(tampered.at(40) ^ 0x01);
        QCOMPARE(PE::decryptWithKeys(tampered, *keys.value()).error().code, int(PE::HmacMismatch));

        // What the same keys seal, the password alone opens.
        const QByteArray iv(16, '\x5a');
        const auto resealed = PE::encryptWithKeys(QByteArray("third"), *keys.value(), iv);
        QCOMPARE(PE::decrypt(resealed.value(), kPassword).value(), QByteArray("third"));
        // Reference opening it too shows the resealed container carries salts that rederive the
        // same keys from the password.
        QCOMPARE(Reference::decrypt(resealed.value(), kPassword), QByteArray("third"));
    }

    void independentImplementationReadsOurContainers()
    {
        const QByteArray token = QStringLiteral("9f8e7d6c-token-Ä").toUtf8();
        const auto container = PE::encrypt(token, kPassword).value();
        const auto decrypted = Reference::decrypt(container, kPassword);
        QVERIFY(decrypted.has_value());
        QCOMPARE(*decrypted, token);
        // A wrong password fails Reference's tag check as well.
        QVERIFY(!Reference::decrypt(container, QStringLiteral("wrong")).has_value());
    }

    void independentImplementationWritesIdenticalBytes()
    {
        // With salts and vector fixed, encryption is deterministic, so both implementations must
        // agree on every byte; comparing hex prints a readable difference on failure.
        const QByteArray encSalt = QByteArray::fromHex("0001020304050607");
        const QByteArray macSalt = QByteArray::fromHex("08090a0b0c0d0e0f");
        const QByteArray iv = QByteArray::fromHex("101112131415161718191a1b1c1d1e1f");
        const QByteArray token("0123456789abcdef0123");
        const auto ours = PE::encryptWith(token, kPassword, encSalt, macSalt, iv);
        QVERIFY(ours.ok());
        const QByteArray theirs = Reference::encrypt(token, kPassword, encSalt, macSalt, iv);
        QCOMPARE(ours.value().toHex(), theirs.toHex());
        // The reverse direction: PasswordEncryption reads what Reference wrote.
        QCOMPARE(PE::decrypt(theirs, kPassword).value(), token);
    }
};

QTEST_GUILESS_MAIN(TestPasswordEncryption)
#include "tst_passwordencryption.moc"
