// The users file: one "name:hash" line per user, the hash an Argon2id string from libsodium.
#pragma once

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "server/server_log.h"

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

// Gives an existing user a new password; throws std::runtime_error as AddUser does, and when the
// file is missing or has no such user.
void ChangeUserPassword(const std::filesystem::path& users_file, std::string_view name,
                        std::string_view password,
                        HashStrength strength = HashStrength::kInteractive);

// Removes the user; throws std::runtime_error when the file is missing, unreadable or malformed,
// or has no such user.
void DeleteUser(const std::filesystem::path& users_file, std::string_view name);

// The user names in the file's order; throws std::runtime_error as DeleteUser does.
std::vector<std::string> UserNames(const std::filesystem::path& users_file);

// A user name with its password, named where they are given so that they cannot change places.
struct UserPassword {
  std::string_view name;
  std::string_view password;
};
// The Argon2id hash AddUser would record for the user's name and password; throws
// std::runtime_error for the names and passwords AddUser refuses.
std::string HashNewUserPassword(const UserPassword& user,
                                HashStrength strength = HashStrength::kInteractive);

// How hard password guessing is made.
struct LoginLimits {
  // Failed logins of one user name from one client address, or from one address for any
  // names, before further attempts from there must wait; forgotten after 15 quiet minutes.
  int free_failures = 5;
  // Failed logins of one user name from all addresses together before that name must wait
  // everywhere: high, so that a stranger cannot lock a user out, yet guessing from many
  // addresses is slowed; forgotten after an hour without a failure.
  int user_free_failures = 100;
  // The first wait; it doubles with every further failure up to max_backoff.
  std::chrono::milliseconds first_backoff{1000};
  std::chrono::milliseconds max_backoff{std::chrono::minutes(5)};
  // Slow password hashes computed at once (each takes 64 MiB and ~100 ms of a core), and how
  // many more may wait for their turn before further checks are refused as busy.
  int concurrent_checks = 2;
  int waiting_checks = 64;
};

enum class LoginOutcome {
  kAccepted,
  kRefused,     // unknown user, wrong password, or no usable users file
  kBackingOff,  // too many recent failures: of this name from this address, from this address,
                // or of this name from everywhere
  kBusy,        // too many password checks waiting
};

struct LoginResult {
  LoginOutcome outcome = LoginOutcome::kRefused;
  std::chrono::seconds retry_after{0};  // kBackingOff: how long until the next attempt counts
};

// Checks credentials against the users file; safe to use from several threads at once.
class UserStore {
 public:
  // Loads the file; throws std::runtime_error when it is missing, unreadable or malformed.
  explicit UserStore(std::filesystem::path users_file, LogSink log = StandardErrorLog(),
                     LoginLimits limits = {});
  // Users from elsewhere (a database): read_users returns the same "name:hash" lines as the
  // file, or throws std::runtime_error when they cannot be read; it is asked on every check
  // that needs the list, so changes show at once. label names the source in log lines.
  UserStore(std::string label, std::function<std::string()> read_users, LogSink log,
            LoginLimits limits = {});

  // Accepts credentials that match the users file as it is now: a changed file is read again
  // first, and a file that is missing, unreadable or malformed lets nobody in (and says so in
  // the log once) until it is fixed. Unknown names cost one slow hash like known ones. Credentials
  // that once matched are remembered (as a keyed digest) and pass without the slow hash, even
  // while their name is backing off; failures are logged without the password.
  LoginResult Check(std::string_view name, std::string_view password,
                    std::string_view client_address);
  // Check from no particular address; true when accepted.
  bool Verify(std::string_view name, std::string_view password);

  // How many slow password hashes were computed so far.
  std::uint64_t slow_checks() const { return slow_checks_; }

 private:
  using Digest = std::array<unsigned char, 32>;
  using Clock = std::chrono::steady_clock;
  struct Confirmed {
    std::string hash;  // the hash the password was checked against
    Digest digest;     // keyed digest of that password
  };
  struct Failures {
    int count = 0;
    Clock::time_point last{};
    Clock::time_point blocked_until{};
  };
  void ReloadIfChanged();
  void Load(std::string text);
  Digest PasswordDigest(std::string_view password) const;
  using FailureTable = std::map<std::string, Failures, std::less<>>;
  // Counts one failure for key: past free failures in a row (none forgotten_after apart), it
  // must wait.
  void CountFailure(FailureTable& table, std::string_view key, int free,
                    Clock::duration forgotten_after, Clock::time_point now) const;
  bool SlowVerify(const std::string& hash, std::string_view password);

  std::filesystem::path users_file_;
  std::function<std::string()> read_users_;
  LogSink log_;
  LoginLimits limits_;
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> hashes_;
  std::string loaded_text_;  // the file as last read, to notice any change
  bool readable_ = true;     // false while the file cannot be read
  // Checked for names that do not exist, with the cost of the users' own hashes.
  std::string dummy_hash_;
  // Every request carries the password, and a slow hash per request would make the server
  // crawl: passwords once verified are remembered as digests under a per-process random key.
  std::map<std::string, Confirmed, std::less<>> confirmed_;
  std::array<unsigned char, 32> digest_key_{};
  FailureTable pair_failures_;     // by user name and address: "NAME\nADDRESS"
  FailureTable address_failures_;  // by address, whatever the name
  FailureTable user_failures_;     // by user name, from every address
  std::counting_semaphore<1024> check_slots_;
  std::atomic<int> checks_in_flight_{0};
  std::atomic<std::uint64_t> slow_checks_{0};
};

}  // namespace tavrel
