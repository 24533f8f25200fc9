/*
 * Keeps the users file of "name:hash" lines and checks logins against it. AddUser,
 * ChangeUserPassword and DeleteUser read the whole file through ParseUsers, change the parsed list
 * and write it back through WriteFileAtomically; UserNames only reads. UserStore holds the parsed
 * hashes under one mutex and rereads the source on each Check through ReloadIfChanged. It runs the
 * slow Argon2 check outside the lock under a semaphore and remembers accepted passwords as keyed
 * digests. Failed logins are counted by name and address, by address and by name, and the longest
 * of their waits applies before any slow hash is spent.
 */
#include "server/user_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

void InitSodium() {
  // sodium_init returns 1 when libsodium is already initialised, so only a negative result is an
  // error and repeated calls are harmless.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

// A user name and the address it came from, named at each use so that they cannot change
// places.
struct NameAtAddress {
  std::string_view name;
  std::string_view address;
};

// Addresses hold no line break, so a key splits at its last one: no name sent by a client can
// make its key equal to that of another pair.
std::string PairKey(const NameAtAddress& pair) {
  std::string key(pair.name);
  key += '\n';
  key += pair.address;
  return key;
}

bool IsValidUserName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    // Rejects the field separator, so a name never splits a line early, and every control
    // character, line breaks included, which would start a new line in the file.
    if (c == ':' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

struct UserLine {
  std::string name;
  std::string hash;
};

std::string ReadUsersText(const fs::path& users_file) {
  std::ifstream in(users_file, std::ios::binary);
  // The whole file is read at once; a missing file leaves is_open false and throws rather than
  // giving an empty user list.
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || in.bad()) {
    throw std::runtime_error("cannot read the users file " + users_file.string());
  }
  return text;
}

// Parses "name:hash" lines; blank lines and lines starting with "#" are skipped.
std::vector<UserLine> ParseUsers(const std::string& text, const fs::path& users_file) {
  std::istringstream in(text);
  std::vector<UserLine> users;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Lines ending in CR LF lose the CR, so it does not end up in the hash.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    // Only the first colon splits: "ann:$argon2id$..." gives the name "ann" and the rest as the
    // hash, which must begin with "$argon2".
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || !IsValidUserName(line.substr(0, colon)) ||
        line.compare(colon + 1, 7, "$argon2") != 0) {
      // The count includes blank and comment lines, so it matches the line an editor shows.
      throw std::runtime_error("users file " + users_file.string() + ", line " +
                               std::to_string(number) + ": expected name:argon2-hash");
    }
    users.push_back({line.substr(0, colon), line.substr(colon + 1)});
  }
  return users;
}

void WriteFileAtomically(const fs::path& target, const std::string& text) {
  // The temporary file sits in the target's own folder so that rename stays on one filesystem and
  // replaces the target in one step; for "users" the pattern is ".users.XXXXXX".
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string hidden_name = ".";
  hidden_name += target.filename().string();
  hidden_name += ".XXXXXX";
  std::string pattern = (folder / hidden_name).string();
  const int fd = ::mkstemp(pattern.data());  // created with mode 0600
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + pattern);
  std::string_view rest = text;
  bool ok = true;
  // The file keeps its owner when root changes it for the service account that reads it.
  struct stat old {};
  // When the running user is not the current owner, the new file is given the old owner and group;
  // a failed fchown skips the writing and ends in the error below.
  if (::stat(target.c_str(), &old) == 0 && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
    ok = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  while (ok && !rest.empty()) {
    // write may store fewer bytes than asked or be interrupted; the loop retries on EINTR and goes
    // on from what remains, while a zero or failing write counts as an error.
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // The data is synced before the rename, so after a crash the target holds either the old text or
  // the complete new one.
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // On any failure the temporary file is removed and the target keeps its old content.
  if (!ok || ::rename(pattern.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(pattern.c_str());
    throw std::system_error(error, std::generic_category(), "write " + target.string());
  }
}

// A hash of a random password with the same cost as like (an Argon2 string); checking an unknown
// name against it takes as long as checking a known one.
std::string DummyHashLike(const std::string& like) {
  unsigned long long opslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  std::size_t memlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  unsigned long long memory_kib = 0, passes = 0;
  // An Argon2 string carries its cost as "$m=KIB,t=PASSES"; "$m=65536,t=2" gives a memlimit of 64
  // MiB and an opslimit of 2. A cost outside libsodium's limits, or a string without these fields
  // such as the empty one, keeps the interactive defaults.
  const std::size_t m = like.find("$m="), t = like.find(",t=");
  if (m != std::string::npos && t != std::string::npos &&
      std::sscanf(like.c_str() + m, "$m=%llu,t=%llu", &memory_kib, &passes) == 2 &&
      passes >= crypto_pwhash_OPSLIMIT_MIN && passes <= crypto_pwhash_OPSLIMIT_MAX &&
      memory_kib * 1024 >= crypto_pwhash_MEMLIMIT_MIN && memory_kib <= (1ULL << 32)) {
    opslimit = passes;
    memlimit = static_cast<std::size_t>(memory_kib * 1024);
  }
  // The password is random and then discarded, so nothing is meant to match the dummy hash.
  unsigned char secret[16];
  randombytes_buf(secret, sizeof secret);
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, reinterpret_cast<const char*>(secret), sizeof secret, opslimit,
                        memlimit) != 0) {
    throw std::runtime_error("out of memory while hashing the password");
  }
  return hash;
}

}  // namespace

std::string HashNewUserPassword(const UserPassword& user, HashStrength strength) {
  InitSodium();
  if (!IsValidUserName(user.name)) {
    throw std::runtime_error("a user name must not be empty nor hold \":\" or control characters");
  }
  if (user.password.empty()) throw std::runtime_error("the password must not be empty");
  const bool minimal = strength == HashStrength::kMinimal;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(
          hash, user.password.data(), user.password.size(),
          minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
          minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("out of memory while hashing the password");
  }
  return hash;
}

void AddUser(const fs::path& users_file, std::string_view name, std::string_view password,
             HashStrength strength) {
  // Hashing first means an invalid name or password throws before the file is read or written.
  const std::string hash = HashNewUserPassword({.name = name, .password = password}, strength);
  std::vector<UserLine> users;
  // A missing file starts an empty list; comment and blank lines are skipped by ParseUsers and so
  // are not written back.
  if (fs::exists(users_file)) users = ParseUsers(ReadUsersText(users_file), users_file);

  bool replaced = false;
  for (UserLine& user : users) {
    // Every line with that name gets the new hash, duplicates included.
    if (user.name == name) {
      user.hash = hash;
      replaced = true;
    }
  }
  if (!replaced) users.push_back({std::string(name), hash});

  std::string text;
  for (const UserLine& user : users) text += user.name + ":" + user.hash + "\n";
  WriteFileAtomically(users_file, text);
}

void ChangeUserPassword(const fs::path& users_file, std::string_view name,
                        std::string_view password, HashStrength strength) {
  // Unlike AddUser, a missing file throws here from ReadUsersText.
  std::vector<UserLine> users = ParseUsers(ReadUsersText(users_file), users_file);
  const auto user = std::find_if(users.begin(), users.end(),
                                 [&](const UserLine& line) { return line.name == name; });
  if (user == users.end()) {
    throw std::runtime_error("no user " + std::string(name) + " in " + users_file.string());
  }
  // Hashed only once the name is found, so an unknown user costs no slow hash; only the first
  // matching line changes.
  user->hash = HashNewUserPassword({.name = name, .password = password}, strength);
  std::string text;
  for (const UserLine& line : users) text += line.name + ":" + line.hash + "\n";
  WriteFileAtomically(users_file, text);
}

void DeleteUser(const fs::path& users_file, std::string_view name) {
  std::vector<UserLine> users = ParseUsers(ReadUsersText(users_file), users_file);
  // remove_if moves every line with the name to the end; kept equal to end means none matched.
  const auto kept = std::remove_if(users.begin(), users.end(),
                                   [&](const UserLine& line) { return line.name == name; });
  if (kept == users.end()) {
    throw std::runtime_error("no user " + std::string(name) + " in " + users_file.string());
  }
  users.erase(kept, users.end());
  std::string text;
  for (const UserLine& line : users) text += line.name + ":" + line.hash + "\n";
  WriteFileAtomically(users_file, text);
}

std::vector<std::string> UserNames(const fs::path& users_file) {
  std::vector<std::string> names;
  for (UserLine& line : ParseUsers(ReadUsersText(users_file), users_file))
    names.push_back(std::move(line.name));
  return names;
}

// The semaphore holds at most 1024 slots, so the configured count is clamped to 1..1024.
UserStore::UserStore(fs::path users_file, LogSink log, LoginLimits limits)
    : users_file_(std::move(users_file)),
      log_(std::move(log)),
      limits_(limits),
      check_slots_(std::clamp(limits.concurrent_checks, 1, 1024)) {
  InitSodium();
  // A fresh random key for each process means remembered digests cannot be used by another process
  // and are lost on restart.
  randombytes_buf(digest_key_.data(), digest_key_.size());
  std::string text = ReadUsersText(users_file_);
  // Parsed here only to throw before Load changes anything, so a malformed file stops
  // construction.
  ParseUsers(text, users_file_);  // throws for a malformed file: the server does not start
  Load(std::move(text));
}

UserStore::UserStore(std::string label, std::function<std::string()> read_users, LogSink log,
                     LoginLimits limits)
    : users_file_(std::move(label)),
      read_users_(std::move(read_users)),
      log_(std::move(log)),
      limits_(limits),
      check_slots_(std::clamp(limits.concurrent_checks, 1, 1024)) {
  InitSodium();
  randombytes_buf(digest_key_.data(), digest_key_.size());
  std::string text = read_users_();
  ParseUsers(text, users_file_);
  Load(std::move(text));
}

void UserStore::Load(std::string text) {
  // Parsing into a fresh map first means a parse error leaves the stored state as it was; of
  // duplicate names the last line wins.
  std::map<std::string, std::string, std::less<>> fresh;
  for (UserLine& user : ParseUsers(text, users_file_)) {
    fresh[std::move(user.name)] = std::move(user.hash);
  }
  hashes_ = std::move(fresh);
  loaded_text_ = std::move(text);
  // Remembered passwords were confirmed against the old hashes, so all of them must be checked
  // again.
  confirmed_.clear();
  // The dummy takes the cost of the hash of the alphabetically first name, so unknown names take
  // about as long as known ones; with no users it uses the interactive cost.
  dummy_hash_ = DummyHashLike(hashes_.empty() ? std::string() : hashes_.begin()->second);
  struct stat info {};
  // Only a file source is checked: 077 masks the group and other bits, so mode 0640, for example,
  // logs the warning.
  if (!read_users_ && ::stat(users_file_.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    log_("warning: the users file " + users_file_.string() + " has mode " + mode +
         ": other users of this machine can read the password hashes; make it 0600");
  }
}

// Called from Check with mutex_ held.
void UserStore::ReloadIfChanged() {
  // The file is small, so it is simply read again: any edit counts, however quick.
  std::string text;
  try {
    text = read_users_ ? read_users_() : ReadUsersText(users_file_);
  } catch (const std::runtime_error& failure) {
    if (read_users_) {
      // A database that cannot be reached keeps the users it last gave: the operation itself
      // then fails with the reason.
      return;
    }
    // Logs only when the file turns unreadable, not on every check while it stays so.
    if (readable_ || !hashes_.empty()) {
      log_(std::string(failure.what()) + ": nobody can log in until it is readable again");
    }
    readable_ = false;
    hashes_.clear();
    confirmed_.clear();
    loaded_text_.clear();
    return;
  }
  // After a Load that threw, readable_ is true and loaded_text_ holds the broken text, so the same
  // broken file is neither parsed nor logged again.
  if (readable_ && text == loaded_text_) return;
  readable_ = true;
  try {
    Load(text);
  } catch (const std::runtime_error& failure) {
    // Fail closed: a half-edited file must not keep a removed user able to log in.
    hashes_.clear();
    confirmed_.clear();
    loaded_text_ = std::move(text);
    log_(std::string(failure.what()) + "; nobody can log in until it is fixed");
  }
}

UserStore::Digest UserStore::PasswordDigest(std::string_view password) const {
  Digest digest{};
  // A keyed BLAKE2b digest, cheap to compute, stands in for the password in confirmed_.
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                     digest_key_.data(), digest_key_.size());
  return digest;
}

void UserStore::CountFailure(FailureTable& table, std::string_view key, int free,
                             Clock::duration forgotten_after, Clock::time_point now) const {
  constexpr std::size_t kMaxRemembered = 10000;
  // To bound the table, entries quiet longer than forgotten_after and not blocked go first; if it
  // is still full, every entry not blocked now goes.
  if (table.size() >= kMaxRemembered) {
    std::erase_if(table, [&](const auto& item) {
      return now - item.second.last > forgotten_after && now >= item.second.blocked_until;
    });
    if (table.size() >= kMaxRemembered) {
      std::erase_if(table, [&](const auto& item) { return now >= item.second.blocked_until; });
    }
  }
  auto found = table.find(key);
  if (found == table.end()) found = table.emplace(std::string(key), Failures{}).first;
  Failures& failures = found->second;
  // A failure after a long enough quiet gap starts the count from one again.
  if (now - failures.last > forgotten_after) failures.count = 0;
  failures.last = now;
  if (++failures.count > free) {
    // Example with free 5 and first_backoff 1 s: the 6th failure waits 1 s, the 7th 2 s, the 14th
    // 256 s, and the 15th would wait 512 s, so max_backoff caps it at 5 minutes; at most 20
    // doublings keep the shift in range.
    const int doublings = std::min(failures.count - free - 1, 20);
    const auto wait = std::min<std::chrono::milliseconds>(
        limits_.first_backoff * (1LL << doublings), limits_.max_backoff);
    failures.blocked_until = now + wait;
  }
}

bool UserStore::SlowVerify(const std::string& hash, std::string_view password) {
  // The check slots bound the memory and cores that guessing can take; beyond the waiting
  // room the check is refused rather than queued without end.
  struct InFlight {
    std::atomic<int>& count;
    ~InFlight() { --count; }
  };
  // The counter covers running and waiting checks together; one beyond concurrent plus waiting is
  // undone and refused at once.
  if (++checks_in_flight_ > limits_.concurrent_checks + limits_.waiting_checks) {
    --checks_in_flight_;
    throw std::overflow_error("busy");
  }
  // Made only after the increment is accepted, so the count drops on every exit from here,
  // exceptions included.
  const InFlight in_flight{checks_in_flight_};
  check_slots_.acquire();
  const bool match = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  check_slots_.release();
  ++slow_checks_;
  return match;
}

// (name, password, address) in the order of the login it answers; the store's tests call it with
// literal triples on every line, where a swap shows.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
LoginResult UserStore::Check(std::string_view name, std::string_view password,
                             std::string_view client_address) {
  const Digest digest = PasswordDigest(password);
  std::string hash;
  bool known = false;
  {
    std::lock_guard lock(mutex_);
    ReloadIfChanged();
    // With no users at all, nothing is hashed and no failure is counted.
    if (hashes_.empty()) return {};
    const auto user = hashes_.find(name);
    known = user != hashes_.end();
    // An unknown name is checked against the dummy hash for timing; known is combined in below so
    // it is never accepted.
    hash = known ? user->second : dummy_hash_;
    const auto confirmed = known ? confirmed_.find(name) : confirmed_.end();
    // A remembered digest counts only while the name's hash is unchanged, and it is tried before
    // the waits, so a confirmed password passes even while the name is backing off.
    if (confirmed != confirmed_.end() && confirmed->second.hash == hash &&
        sodium_memcmp(confirmed->second.digest.data(), digest.data(), digest.size()) == 0) {
      return {LoginOutcome::kAccepted};
    }
    const Clock::time_point now = Clock::now();
    Clock::time_point blocked_until = now;
    const std::string pair = PairKey({.name = name, .address = client_address});
    for (const auto& [table, key] :
         {std::pair{&pair_failures_, std::string_view(pair)},
          std::pair{&address_failures_, client_address}, std::pair{&user_failures_, name}}) {
      const auto found = table->find(key);
      if (found != table->end())
        blocked_until = std::max(blocked_until, found->second.blocked_until);
    }
    // The longest wait of the three tables applies; 1.2 s remaining is rounded up and reported as
    // 2 s.
    if (blocked_until > now) {
      const auto wait = std::chrono::ceil<std::chrono::seconds>(blocked_until - now);
      return {LoginOutcome::kBackingOff, wait};
    }
  }
  // The slow check runs unlocked so that other requests go on meanwhile.
  bool match = false;
  try {
    match = SlowVerify(hash, password) && known;
  } catch (const std::overflow_error&) {
    return {LoginOutcome::kBusy};
  }
  std::lock_guard lock(mutex_);
  const auto still = hashes_.find(name);
  // The users may have been reloaded while unlocked; a match is kept only if the name still has
  // the hash that was verified.
  if (match && still != hashes_.end() && still->second == hash) {
    confirmed_[std::string(name)] = Confirmed{hash, digest};
    // Only this address's slate is wiped: guesses from elsewhere still count against the name.
    pair_failures_.erase(PairKey({.name = name, .address = client_address}));
    return {LoginOutcome::kAccepted};
  }
  const Clock::time_point now = Clock::now();
  constexpr auto kQuarterHour = std::chrono::minutes(15);
  // Each failure counts in all three tables: pair and address forget after 15 quiet minutes, the
  // name table after an hour and with its own higher allowance.
  CountFailure(pair_failures_, PairKey({.name = name, .address = client_address}),
               limits_.free_failures, kQuarterHour, now);
  CountFailure(address_failures_, client_address, limits_.free_failures, kQuarterHour, now);
  CountFailure(user_failures_, name, limits_.user_free_failures, std::chrono::hours(1), now);
  log_("failed login for user \"" + Printable(name) + "\"" +
       (client_address.empty() ? std::string() : " from " + std::string(client_address)));
  return {};
}

bool UserStore::Verify(std::string_view name, std::string_view password) {
  // Every call here uses the empty address, so their failures count together under one key in the
  // address table.
  return Check(name, password, "").outcome == LoginOutcome::kAccepted;
}

}  // namespace tavrel
