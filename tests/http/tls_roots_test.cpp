/*
 * Starts a TLS server with a fresh self-signed certificate for 127.0.0.1. A client trusts it only
 * when its configured roots hold that certificate. OpenSSL builds the key and certificate in
 * memory, pem_of turns each into PEM text, and the server reads them from files written from that
 * text. A second test checks that the built-in bundle is PEM and holds many roots.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "http/service_call.h"
#include "support/http_double.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace orvale_app_lib::http {
namespace {

std::string pem_of(int (*write)(BIO*, void*), void* object) {
  // The memory BIO owns the written bytes, so they are copied into the string before it is freed.
  BIO* bio = BIO_new(BIO_s_mem());
  write(bio, object);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

// A self-signed certificate for 127.0.0.1 and its key, both PEM.
std::pair<std::string, std::string> self_signed_loopback_certificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // Version value 2 means an X.509 v3 certificate, which the subject alternative name extension
  // needs.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from an hour ago to a day ahead, so small clock differences do not reject it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // The issuer equals the subject and the key signs the certificate itself, which makes it
  // self-signed.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // Host checks against an IP address use the subject alternative name, so it must list 127.0.0.1.
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
  X509_add_ext(cert, san, -1);
  X509_EXTENSION_free(san);
  X509_sign(cert, key, EVP_sha256());
  std::string cert_pem =
      pem_of([](BIO* b, void* x) { return PEM_write_bio_X509(b, static_cast<X509*>(x)); }, cert);
  std::string key_pem = pem_of(
      [](BIO* b, void* k) {
        return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr,
                                        nullptr);
      },
      key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return {cert_pem, key_pem};
}

TEST(TlsRoots, ServerCertificateMustChainToTheConfiguredRoots) {
  orvale_test::bypass_proxies_for_loopback();
  orvale_test::TempDir dir;
  const auto [cert_pem, key_pem] = self_signed_loopback_certificate();
  orvale_test::write_text(dir / "cert.pem", cert_pem);
  orvale_test::write_text(dir / "key.pem", key_pem);
  httplib::SSLServer tls((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
  ASSERT_TRUE(tls.is_valid());
  tls.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"data":1})", "application/json");
  });
  orvale_test::HttpDouble server(&tls);
  server.start();
  const std::string base = "https://127.0.0.1:" + std::to_string(server.port());

  Request r;
  r.path = "/ok";
  {
    // The certificate serves as its own root here, so the chain checks out.
    Client trusting({base, cert_pem});
    auto ok = call_for_body(trusting, r);
    ASSERT_TRUE(ok.ok()) << ok.failure().detail;
    EXPECT_EQ(ok.value(), R"({"data":1})");
  }
  {
    // The shipped roots do not hold it, so the handshake fails; this counts as no answer, with
    // certificate named in the detail.
    Client shipped({base, built_in_ca_bundle()});
    auto refused = call_for_body(shipped, r);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().kind, FailureKind::no_answer);
    EXPECT_NE(refused.failure().detail.find("certificate"), std::string::npos)
        << refused.failure().detail;
  }
}

TEST(TlsRoots, BuiltInBundleHoldsTheMozillaRoots) {
  const auto bundle = built_in_ca_bundle();
  EXPECT_EQ(bundle.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  // One certificate is far smaller than this, so the size shows a bundle of many roots.
  EXPECT_GT(bundle.size(), 100000u);
}

}  // namespace
}  // namespace orvale_app_lib::http
