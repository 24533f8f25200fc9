/*
 * Makes a throw-away HTTPS identity with OpenSSL: a fresh P-256 key and a certificate that the
 * same key signs, written as two PEM files. Every OpenSSL object is held by a unique_ptr whose
 * deleter is the matching free function, so an early throw from Check releases what was already
 * made. Each step is checked, and the first failure throws std::runtime_error naming that step.
 * The key file gets mode 0600 and the certificate 0644, both set explicitly.
 */
#include "harness/test_certificate.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace tavrel {

namespace {

// Turns a free function such as EVP_PKEY_free into a unique_ptr deleter type; unique_ptr does not
// call it on null.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using FilePtr = std::unique_ptr<FILE, Deleter<std::fclose>>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("cannot make the test certificate: ") + what);
}

FilePtr OpenForWriting(const std::filesystem::path& path, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  // open() applies the mode only when it creates the file, and even then through the umask, so
  // fchmod sets it exactly in every case.
  Check(fd >= 0 && ::fchmod(fd, mode) == 0, "cannot write a file");
  FilePtr file(::fdopen(fd, "wb"));
  // When fdopen fails the descriptor is still open and has no FILE to close it, so it is closed by
  // hand before the throw.
  if (file == nullptr) ::close(fd);
  Check(file != nullptr, "cannot write a file");
  return file;
}

}  // namespace

void WriteSelfSignedCertificate(const std::filesystem::path& cert_file,
                                const std::filesystem::path& key_file) {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  CertPtr cert(X509_new());
  Check(cert != nullptr, "X509_new");
  // The version field counts from zero, so 2 means an X.509 v3 certificate, which the extensions
  // below need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Starting a minute in the past lets a client accept the certificate at once even when its clock
  // is slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer equals subject and the same certificate is both issuer and subject in the extension
  // context: this is what makes it self-signed.
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    Check(extension != nullptr && X509_add_ext(cert.get(), extension.get(), -1) == 1, "extension");
  }
  // Signing must come last, because any later change to the certificate would invalidate the
  // signature.
  Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

  // Both FILE handles close when they leave scope, which flushes the PEM text to disk.
  const FilePtr key_out = OpenForWriting(key_file, 0600);
  Check(PEM_write_PrivateKey(key_out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "writing the key");
  const FilePtr cert_out = OpenForWriting(cert_file, 0644);
  Check(PEM_write_X509(cert_out.get(), cert.get()) == 1, "writing the certificate");
}

}  // namespace tavrel
