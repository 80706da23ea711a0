// SOAP over HTTPS to a camera with a self-signed certificate (cameras serve ONVIF on 443 this way).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "onvifclient/OnvifClient.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"

namespace onvif {
namespace {

// The same key size serves both the public key in the certificate and the signature over it.
constexpr int kKeyBits = 2048;           // RSA size of the throw-away certificate
constexpr long kValiditySeconds = 3600;  // the certificate only lives for the test

// Writes a fresh self-signed certificate and key for 127.0.0.1; false when OpenSSL refuses.
bool WriteSelfSigned(const std::string& certPath, const std::string& keyPath) {
  // Each OpenSSL object is held together with its free function, so every return below releases
  // it. A failed allocation leaves a null pointer, which the next check turns into false.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(kKeyBits), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  if (!key || !cert) return false;
  // X.509 counts versions from zero, so 2 marks a version 3 certificate.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Both times are offsets in seconds from now: valid from this moment, and for 3600 seconds on.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Using the subject as issuer, and signing with the certificate's own key, makes it self-signed.
  // The signature covers the fields set above, so signing has to come last.
  X509_set_issuer_name(cert.get(), name);
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return false;
  FILE* certFile = std::fopen(certPath.c_str(), "w");
  FILE* keyFile = std::fopen(keyPath.c_str(), "w");
  // The chain stops at the first failure, so nothing is written unless both files opened. Each
  // file is then closed on its own, because one may be open while the other is null.
  const bool ok = certFile && keyFile && PEM_write_X509(certFile, cert.get()) &&
                  PEM_write_PrivateKey(keyFile, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  if (certFile) std::fclose(certFile);
  if (keyFile) std::fclose(keyFile);
  return ok;
}

TEST(TlsExchange, SelfSignedCameraAnswersOverHttps) {
  const std::string certPath = testing::TempDir() + "/onvif-tls-cert.pem";
  const std::string keyPath = testing::TempDir() + "/onvif-tls-key.pem";
  ASSERT_TRUE(WriteSelfSigned(certPath, keyPath));
  fakecam::Options options;
  options.auth = fakecam::AuthMode::None;
  options.scenario.device.hostname = "secure-cam";
  options.tlsCertificatePath = certPath;
  options.tlsKeyPath = keyPath;
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  const int port = camera.OnvifPort();

  Startup();
  OnvifDeviceContext ctx;
  SetDeviceServiceAddress(ctx, "127.0.0.1", port, "admin", "secret");
  // Set after the address call, because that call chooses the scheme from the port and would
  // overwrite the flag.
  ctx.deviceService.secure = true;  // what port 443 selects; the test camera listens elsewhere
  // The result is only kept here. ASSERT_TRUE leaves the test on failure, so it waits until the
  // client, the camera and both files are cleaned up.
  const bool ok = GetHostname(ctx);
  Shutdown();
  camera.Stop();
  std::remove(certPath.c_str());
  std::remove(keyPath.c_str());
  ASSERT_TRUE(ok) << ctx.lastError;
  EXPECT_EQ(ctx.hostname.name, "secure-cam");
}

TEST(TlsExchange, Port443SelectsHttps) {
  OnvifDeviceContext ctx;
  SetDeviceServiceAddress(ctx, "cam.example", 443, "u", "p");
  EXPECT_TRUE(ctx.deviceService.secure);
  EXPECT_EQ(ctx.deviceService.Url(), "https://cam.example/onvif/device_service");
  // Reusing the context shows that a second address replaces the first scheme: 8080 goes back to
  // http and appears in the URL, while 443 was left out.
  SetDeviceServiceAddress(ctx, "cam.example", 8080, "u", "p");
  EXPECT_EQ(ctx.deviceService.Url(), "http://cam.example:8080/onvif/device_service");
}

TEST(TlsExchange, LongHostAndCredentialsAreCutToTheirFields) {
  OnvifDeviceContext ctx;
  SetDeviceServiceAddress(ctx, std::string(300, 'h'), 80, std::string(100, 'u'), std::string(100, 'p'));
  EXPECT_EQ(ctx.deviceService.host.size(), kMaxHostChars);
  EXPECT_EQ(ctx.userName.size(), kMaxCredentialChars);
  EXPECT_EQ(ctx.password.size(), kMaxCredentialChars);
}

}  // namespace
}  // namespace onvif
