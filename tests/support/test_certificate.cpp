/*
 * Builds a two-level certificate chain in memory and turns it into a TLS server context. The
 * constructor makes a self-signed authority, then a second key whose certificate that authority
 * signs. Both certificates get their fields and extensions before the signature, which covers
 * them. Only the authority's certificate is written to disk, for clients to load; the private keys
 * are not.
 */
#include "support/test_certificate.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace kstv::test {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key new_key() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation failed");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    // The context lets "hash" read the subject's key and "keyid" the issuer's identifier, so the
    // public key must be set first, and the authority needs its own identifier before the server
    // certificate refers to it.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "bad extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

Cert new_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial) {
    Cert cert(X509_new());
    check(cert != nullptr, "X509_new failed");
    // Versions count from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    // Without an issuer the certificate names itself, as a root does.
    X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
    return cert;
}

}  // namespace

TestCertificate::TestCertificate(const std::vector<std::string>& dns_names, const std::string& folder) {
    Key ca_key = new_key();
    Cert ca = new_cert(ca_key.get(), "Kestova test authority", nullptr, nullptr, 1);
    add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "signing the authority failed");

    Key key = new_key();
    Cert cert = new_cert(key.get(), dns_names.empty() ? "localhost" : dns_names.front().c_str(), ca.get(),
                         ca_key.get(), 2);
    std::string names = "IP:127.0.0.1";
    for (const std::string& n : dns_names) names += ",DNS:" + n;
    add_extension(cert.get(), ca.get(), NID_subject_alt_name, names);
    add_extension(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(cert.get(), ca_key.get(), EVP_sha256()) > 0, "signing the server certificate failed");

    ca_file_ = folder + "/test-ca.pem";
    FILE* out = std::fopen(ca_file_.c_str(), "wb");
    check(out != nullptr, "cannot write the authority file");
    const bool written = PEM_write_X509(out, ca.get()) == 1;
    // fclose comes first so the file is closed even after a failed write, and its result catches
    // errors in flushing buffered data.
    check(std::fclose(out) == 0 && written, "cannot write the authority file");

    context_ = SSL_CTX_new(TLS_server_method());
    check(context_ != nullptr, "SSL_CTX_new failed");
    // The context takes its own references, so cert and key may be freed when the constructor
    // returns.
    check(SSL_CTX_use_certificate(context_, cert.get()) == 1 && SSL_CTX_use_PrivateKey(context_, key.get()) == 1,
          "cannot use the server certificate");
}

TestCertificate::~TestCertificate() { SSL_CTX_free(context_); }

}  // namespace kstv::test
