// A self-signed certificate for trying HTTPS locally.
#pragma once

#include <filesystem>

namespace tavrel {

// Writes a fresh P-256 key and a self-signed certificate for "localhost" and 127.0.0.1, valid
// for 30 days, both PEM; the key file is owner-only. Throws std::runtime_error on failure.
void WriteSelfSignedCertificate(const std::filesystem::path& cert_file,
                                const std::filesystem::path& key_file);

}  // namespace tavrel
