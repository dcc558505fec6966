#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace pt::test {

// A self-signed certificate for 127.0.0.1 (subject and IP address), valid for an hour, made
// afresh so that no key lives in the repository.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    static TestCertificate make();
};

} // namespace pt::test
