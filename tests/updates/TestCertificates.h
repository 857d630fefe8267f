#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace pallowmere {

// Keys and certificates made fresh for each test run, so no private key is ever checked in.
struct TestCertificates
{
    // The authority the tests trust.
    QSslCertificate authority;
    // Signed by the authority for 127.0.0.1 and localhost.
    QSslCertificate server;
    QSslKey serverKey;
    // Self-signed for the same names; nobody trusts it.
    QSslCertificate rogue;
    QSslKey rogueKey;

    static TestCertificates generate();
};

} // namespace pallowmere
