#include "server/user_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

void InitSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

bool IsValidUserName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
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
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || !IsValidUserName(line.substr(0, colon)) ||
        line.compare(colon + 1, 7, "$argon2") != 0) {
      throw std::runtime_error("users file " + users_file.string() + ", line " +
                               std::to_string(number) + ": expected name:argon2-hash");
    }
    users.push_back({line.substr(0, colon), line.substr(colon + 1)});
  }
  return users;
}

void WriteFileAtomically(const fs::path& target, const std::string& text) {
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
  while (ok && !rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(pattern.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(pattern.c_str());
    throw std::system_error(error, std::generic_category(), "write " + target.string());
  }
}

}  // namespace

void AddUser(const fs::path& users_file, std::string_view name, std::string_view password,
             HashStrength strength) {
  InitSodium();
  if (!IsValidUserName(name)) {
    throw std::runtime_error("a user name must not be empty nor hold \":\" or control characters");
  }
  if (password.empty()) throw std::runtime_error("the password must not be empty");
  std::vector<UserLine> users;
  if (fs::exists(users_file)) users = ParseUsers(ReadUsersText(users_file), users_file);

  const bool minimal = strength == HashStrength::kMinimal;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(
          hash, password.data(), password.size(),
          minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
          minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("out of memory while hashing the password");
  }
  bool replaced = false;
  for (UserLine& user : users) {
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

UserStore::UserStore(fs::path users_file) : users_file_(std::move(users_file)) {
  InitSodium();
  randombytes_buf(digest_key_.data(), digest_key_.size());
  loaded_text_ = ReadUsersText(users_file_);
  for (UserLine& user : ParseUsers(loaded_text_, users_file_)) {
    hashes_[std::move(user.name)] = std::move(user.hash);
  }
}

void UserStore::ReloadIfChanged() {
  // The file is small, so it is simply read again: any edit counts, however quick.
  try {
    std::string text = ReadUsersText(users_file_);
    if (text == loaded_text_) return;
    std::map<std::string, std::string, std::less<>> fresh;
    for (UserLine& user : ParseUsers(text, users_file_)) {
      fresh[std::move(user.name)] = std::move(user.hash);
    }
    hashes_ = std::move(fresh);
    loaded_text_ = std::move(text);
  } catch (const std::runtime_error&) {
    // Missing for a moment or half-edited by hand: keep serving with the last good list.
  }
}

UserStore::Digest UserStore::PasswordDigest(std::string_view password) const {
  Digest digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                     digest_key_.data(), digest_key_.size());
  return digest;
}

bool UserStore::Verify(std::string_view name, std::string_view password) {
  const Digest digest = PasswordDigest(password);
  std::string hash;
  {
    std::lock_guard lock(mutex_);
    ReloadIfChanged();
    const auto user = hashes_.find(name);
    if (user == hashes_.end()) return false;
    hash = user->second;
    const auto known = confirmed_.find(name);
    if (known != confirmed_.end() && known->second.hash == hash &&
        sodium_memcmp(known->second.digest.data(), digest.data(), digest.size()) == 0) {
      return true;
    }
  }
  // The slow check runs unlocked so that other requests go on meanwhile.
  if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0) return false;
  std::lock_guard lock(mutex_);
  confirmed_[std::string(name)] = Confirmed{hash, digest};
  return true;
}

}  // namespace tavrel
