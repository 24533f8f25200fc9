// Saved passwords in the desktop keyring (the Secret Service, reached through libsecret), one
// item per server domain and user name. Every call waits at most kKeyringWait; a keyring that
// does not answer in time, or a session without one, counts as absent for the rest of the
// process, so a locked or missing keyring never holds up a login for more than one wait.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace norvane::keyring {

inline constexpr std::chrono::milliseconds kKeyringWait{2000};

// The outcome of asking the keyring.
enum class Answer {
  kDone,    // the keyring answered (for a lookup: with a password or without one)
  kAbsent,  // no keyring could be reached, or it did not answer in time
};

struct Lookup {
  Answer answer = Answer::kAbsent;
  std::optional<std::string> password;  // set when a password is saved for the entry
};

// The password saved for domain and user.
Lookup Find(const std::string& domain, const std::string& user);
// Saves password (UTF-8, not empty) for domain and user, replacing what was saved.
Answer Store(const std::string& domain, const std::string& user, const std::string& password);
// Removes what is saved for domain and user; kDone also when nothing was.
Answer Remove(const std::string& domain, const std::string& user);

// Whether a call of this process has found the keyring absent; later calls then return at once.
bool KnownAbsent();
// Lets the next call try the keyring again (the session's keyring may have started since).
void ForgetAbsence();

}  // namespace norvane::keyring
