#include "support/keyring.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace norvane::keyring {
namespace {

const SecretSchema kSchema = {"org.belvano.Norvane.Password",
                              SECRET_SCHEMA_NONE,
                              {{"domain", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

std::atomic<bool> absent{false};

// A session bus to ask: named in the environment or at the usual place. Without one the keyring
// counts as absent rather than letting D-Bus start a bus of its own that outlives the program.
bool SessionBusKnown() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 &&
         S_ISSOCK(info.st_mode);
}

// Cancels a keyring call that takes longer than kKeyringWait: a locked keyring may wait for a
// prompt nobody can answer.
class Deadline {
 public:
  Deadline() : cancellable_(g_cancellable_new()), watch_([this] { Watch(); }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    watch_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, kKeyringWait, [this] { return finished_; })) {
      g_cancellable_cancel(cancellable_);
    }
  }

  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread watch_;  // last: started once the rest is ready
};

// Records a failed call: after it, the keyring counts as absent. False when there was an error.
bool Check(GError* error) {
  if (error == nullptr) return true;
  g_error_free(error);
  absent = true;
  return false;
}

}  // namespace

bool KnownAbsent() {
  return absent;
}

void ForgetAbsence() {
  secret_service_disconnect();  // the next call connects afresh
  absent = false;
}

Lookup Find(const std::string& domain, const std::string& user) {
  if (absent || !SessionBusKnown()) return {};
  Deadline deadline;
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(&kSchema, deadline.cancellable(), &error, "domain",
                                             domain.c_str(), "user", user.c_str(), nullptr);
  if (!Check(error)) return {};
  Lookup lookup{Answer::kDone, std::nullopt};
  if (found != nullptr) {
    lookup.password = found;
    secret_password_free(found);
  }
  return lookup;
}

Answer Store(const std::string& domain, const std::string& user, const std::string& password) {
  if (absent || !SessionBusKnown()) return Answer::kAbsent;
  const std::string label = "Norvane: " + user + " on " + domain;
  Deadline deadline;
  GError* error = nullptr;
  secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                             deadline.cancellable(), &error, "domain", domain.c_str(), "user",
                             user.c_str(), nullptr);
  return Check(error) ? Answer::kDone : Answer::kAbsent;
}

Answer Remove(const std::string& domain, const std::string& user) {
  if (absent || !SessionBusKnown()) return Answer::kAbsent;
  Deadline deadline;
  GError* error = nullptr;
  secret_password_clear_sync(&kSchema, deadline.cancellable(), &error, "domain", domain.c_str(),
                             "user", user.c_str(), nullptr);
  return Check(error) ? Answer::kDone : Answer::kAbsent;
}

}  // namespace norvane::keyring
