// The users file: one "name:hash" line per user, the hash an Argon2id string from libsodium.
#pragma once

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace tavrel {

enum class HashStrength {
  kInteractive,  // libsodium's interactive limits: for real users
  kMinimal,      // the smallest limits: only for throw-away test users
};

// Adds the user or replaces its password. The file is created when missing and always replaced
// atomically with owner-only permissions. Throws std::runtime_error for an empty name, a name
// with ":" or control characters, an empty password, or a file that cannot be read or written.
void AddUser(const std::filesystem::path& users_file, std::string_view name,
             std::string_view password, HashStrength strength = HashStrength::kInteractive);

// Checks credentials against the users file; safe to use from several threads at once.
class UserStore {
 public:
  // Loads the file; throws std::runtime_error when it is missing, unreadable or malformed.
  explicit UserStore(std::filesystem::path users_file);

  // True when the user exists and the password matches. Picks up a changed file first (a
  // broken new version keeps the old list in force).
  bool Verify(std::string_view name, std::string_view password);

 private:
  using Digest = std::array<unsigned char, 32>;
  struct Confirmed {
    std::string hash;  // the hash the password was checked against
    Digest digest;     // keyed digest of that password
  };
  void ReloadIfChanged();
  Digest PasswordDigest(std::string_view password) const;

  std::filesystem::path users_file_;
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> hashes_;
  std::string loaded_text_;  // the file as last read, to notice any change
  // Every request carries the password, and a slow hash per request would make the server
  // crawl: passwords once verified are remembered as digests under a per-process random key.
  std::map<std::string, Confirmed, std::less<>> confirmed_;
  std::array<unsigned char, 32> digest_key_{};
};

}  // namespace tavrel
