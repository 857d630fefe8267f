/*
 * Builds throwaway TLS material with OpenSSL: an EC P-256 authority, a server certificate signed
 * by it, and a self-signed rogue certificate with the same server extensions. Each certificate and
 * key is written to PEM in memory and parsed into QSslCertificate or QSslKey. Any failing OpenSSL
 * step throws std::runtime_error naming that step. The OpenSSL objects are freed when generate
 * returns, leaving only the Qt copies.
 */
#include "TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pallowmere {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

void require(bool condition, const char* what)
{
    if (!condition) {
        throw std::runtime_error(what);
    }
}

Key makeKey()
{
    // Generates an EC key on the P-256 curve, which is why toQt passes QSsl::Ec when parsing the
    // private key.
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    require(key != nullptr, "key generation");
    return key;
}

// issuer and issuerKey null: self-signed.
Certificate makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer,
                            EVP_PKEY* issuerKey, const std::vector<std::pair<int, const char*>>& extensions)
{
    Certificate certificate(X509_new(), X509_free);
    X509* cert = certificate.get();
    // Version value 2 selects X.509 v3, which extensions require.
    require(X509_set_version(cert, 2) == 1, "version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(cert), serial) == 1, "serial");
    // Valid from one hour before now until a day after, so small clock differences do not make a
    // fresh certificate not yet valid.
    require(X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr, "not before");
    require(X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600) != nullptr, "not after");
    require(X509_set_pubkey(cert, key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert);
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1,
            "common name");
    // For a self-signed certificate the signer is the certificate itself, so its issuer name
    // equals its subject.
    X509* signer = issuer ? issuer : cert;
    require(X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1, "issuer");

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The extension context names the signer as issuer, which the authority key identifier
    // extension ("keyid") draws on.
    X509V3_set_ctx(&context, signer, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        require(extension != nullptr, value);
        const int added = X509_add_ext(cert, extension, -1);
        // X509_add_ext keeps its own copy, so the built extension is freed whether or not adding
        // succeeded.
        X509_EXTENSION_free(extension);
        require(added == 1, value);
    }
    // Signed with SHA-256 by the issuer's key, or by the certificate's own key when self-signed.
    require(X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return certificate;
}

QByteArray pem(const std::function<int(BIO*)>& write)
{
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    require(bio && write(bio.get()) == 1, "PEM");
    // The buffer is sized to the bytes the memory BIO holds, and the read must return all of them.
    QByteArray text(static_cast<qsizetype>(BIO_ctrl_pending(bio.get())), '\0');
    require(BIO_read(bio.get(), text.data(), static_cast<int>(text.size())) == text.size(), "PEM read");
    return text;
}

QSslCertificate toQt(X509* certificate)
{
    return QSslCertificate(pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); }), QSsl::Pem);
}

QSslKey toQt(EVP_PKEY* key)
{
    return QSslKey(pem([&](BIO* bio) {
                       return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
                   }),
                   QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
}

const std::vector<std::pair<int, const char*>> serverExtensions{
    {NID_basic_constraints, "critical,CA:FALSE"},
    {NID_key_usage, "critical,digitalSignature"},
    {NID_ext_key_usage, "serverAuth"},
    {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
    {NID_subject_key_identifier, "hash"},
    {NID_authority_key_identifier, "keyid"},
};

} // namespace

TestCertificates TestCertificates::generate()
{
    const Key authorityKey = makeKey();
    const Certificate authority =
        makeCertificate(authorityKey.get(), "Pallowmere Test Authority", 1, nullptr, nullptr,
                        {{NID_basic_constraints, "critical,CA:TRUE"},
                         {NID_key_usage, "critical,keyCertSign,cRLSign"},
                         {NID_subject_key_identifier, "hash"}});
    const Key serverKey = makeKey();
    const Certificate server = makeCertificate(serverKey.get(), "127.0.0.1", 2, authority.get(),
                                               authorityKey.get(), serverExtensions);
    const Key rogueKey = makeKey();
    // The rogue certificate has the same names and extensions as the server certificate, but no
    // trusted authority signed it.
    const Certificate rogue =
        makeCertificate(rogueKey.get(), "127.0.0.1", 3, nullptr, nullptr, serverExtensions);

    TestCertificates result{toQt(authority.get()), toQt(server.get()), toQt(serverKey.get()),
                            toQt(rogue.get()), toQt(rogueKey.get())};
    // QSslCertificate and QSslKey report failed parsing as null objects rather than by throwing,
    // so these checks turn that into an exception.
    require(!result.authority.isNull() && !result.server.isNull() && !result.rogue.isNull(), "certificates");
    require(!result.serverKey.isNull() && !result.rogueKey.isNull(), "keys");
    return result;
}

} // namespace pallowmere
