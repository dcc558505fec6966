#include "TestCertificate.h"

#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace pt::test {

namespace {

// The free function is a template argument, so each alias gets its own stateless deleter type and
// the unique_ptr holds just the pointer.
template <auto Free> struct Deleter
{
    template <typename T> void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

// Runs write against a memory BIO and returns its contents; it returns an empty array if the BIO
// can't be made or write doesn't return 1.
QByteArray pem(const std::function<int(BIO *)> &write)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's buffer; the QByteArray copies it before bio frees that buffer on
    // return.
    return QByteArray(data, int(length));
}

} // namespace

TestCertificate TestCertificate::make()
{
    // Generates an EC key on the P-256 curve, which is why the key below is read as QSsl::Ec.
    Key key(EVP_EC_gen("P-256"));
    Certificate x509(X509_new());
    if (!key || !x509)
        return TestCertificate();
    // The version is zero-based, so 2 means X.509 v3, the version that carries the extension added
    // below.
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    // Valid from 60 s ago until an hour ahead, so it is already in force the moment it is made.
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 3600);
    X509_set_pubkey(x509.get(), key.get());
    X509_NAME *name = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // Using the subject as the issuer makes the certificate self-signed.
    X509_set_issuer_name(x509.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject, matching the self-signed layout.
    X509V3_set_ctx(&context, x509.get(), x509.get(), nullptr, nullptr, 0);
    Extension alternativeName(
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1"));
    if (!alternativeName || X509_add_ext(x509.get(), alternativeName.get(), -1) != 1 ||
        X509_sign(x509.get(), key.get(), EVP_sha256()) == 0)
        return TestCertificate();

    TestCertificate result;
    result.certificate = QSslCertificate(
        pem([&x509](BIO *bio) { return PEM_write_bio_X509(bio, x509.get()); }), QSsl::Pem);
    result.key = QSslKey(pem([&key](BIO *bio) {
                             // The null cipher writes the private key unencrypted, so QSslKey
                             // needs no passphrase.
                             return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0,
                                                             nullptr, nullptr);
                         }),
                         QSsl::Ec, QSsl::Pem);
    return result;
}

} // namespace pt::test
