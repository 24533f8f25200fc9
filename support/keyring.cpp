#include "support/keyring.h"

#include <dlfcn.h>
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

// libsecret and the GLib beneath it are loaded on the first keyring call, not with the program:
// they add a fifth to the start-up of every command, and most commands never ask the keyring.
struct Secret {
  decltype(&g_cancellable_new) cancellable_new = nullptr;
  decltype(&g_cancellable_cancel) cancellable_cancel = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
  decltype(&g_error_free) error_free = nullptr;
  decltype(&secret_service_disconnect) service_disconnect = nullptr;
  decltype(&secret_password_lookup_sync) lookup_sync = nullptr;
  decltype(&secret_password_store_sync) store_sync = nullptr;
  decltype(&secret_password_clear_sync) clear_sync = nullptr;
  decltype(&secret_password_free) password_free = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// The library's functions; nullptr when libsecret cannot be loaded (the keyring is then absent).
// The library stays loaded: GLib cannot be unloaded safely.
const Secret* LoadSecret() {
  static const Secret* const kLoaded = []() -> const Secret* {
    void* library = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Secret s;
    const bool bound = Bind(library, "g_cancellable_new", s.cancellable_new) &&
                       Bind(library, "g_cancellable_cancel", s.cancellable_cancel) &&
                       Bind(library, "g_object_unref", s.object_unref) &&
                       Bind(library, "g_error_free", s.error_free) &&
                       Bind(library, "secret_service_disconnect", s.service_disconnect) &&
                       Bind(library, "secret_password_lookup_sync", s.lookup_sync) &&
                       Bind(library, "secret_password_store_sync", s.store_sync) &&
                       Bind(library, "secret_password_clear_sync", s.clear_sync) &&
                       Bind(library, "secret_password_free", s.password_free);
    return bound ? &s : nullptr;
  }();
  return kLoaded;
}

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
  explicit Deadline(const Secret& secret)
      : secret_(secret), cancellable_(secret.cancellable_new()), watch_([this] { Watch(); }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    watch_.join();
    secret_.object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, kKeyringWait, [this] { return finished_; })) {
      secret_.cancellable_cancel(cancellable_);
    }
  }

  const Secret& secret_;
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread watch_;  // last: started once the rest is ready
};

// Records a failed call: after it, the keyring counts as absent. False when there was an error.
bool Check(const Secret& secret, GError* error) {
  if (error == nullptr) return true;
  secret.error_free(error);
  absent = true;
  return false;
}

}  // namespace

bool KnownAbsent() {
  return absent;
}

void ForgetAbsence() {
  if (const Secret* secret = LoadSecret()) secret->service_disconnect();  // connect afresh next
  absent = false;
}

Lookup Find(const std::string& domain, const std::string& user) {
  const Secret* secret = absent || !SessionBusKnown() ? nullptr : LoadSecret();
  if (secret == nullptr) return {};
  Deadline deadline(*secret);
  GError* error = nullptr;
  gchar* found = secret->lookup_sync(&kSchema, deadline.cancellable(), &error, "domain",
                                     domain.c_str(), "user", user.c_str(), nullptr);
  if (!Check(*secret, error)) return {};
  Lookup lookup{Answer::kDone, std::nullopt};
  if (found != nullptr) {
    lookup.password = found;
    secret->password_free(found);
  }
  return lookup;
}

Answer Store(const std::string& domain, const std::string& user, const std::string& password) {
  const Secret* secret = absent || !SessionBusKnown() ? nullptr : LoadSecret();
  if (secret == nullptr) return Answer::kAbsent;
  const std::string label = "Norvane: " + user + " on " + domain;
  Deadline deadline(*secret);
  GError* error = nullptr;
  secret->store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                     deadline.cancellable(), &error, "domain", domain.c_str(), "user", user.c_str(),
                     nullptr);
  return Check(*secret, error) ? Answer::kDone : Answer::kAbsent;
}

Answer Remove(const std::string& domain, const std::string& user) {
  const Secret* secret = absent || !SessionBusKnown() ? nullptr : LoadSecret();
  if (secret == nullptr) return Answer::kAbsent;
  Deadline deadline(*secret);
  GError* error = nullptr;
  secret->clear_sync(&kSchema, deadline.cancellable(), &error, "domain", domain.c_str(), "user",
                     user.c_str(), nullptr);
  return Check(*secret, error) ? Answer::kDone : Answer::kAbsent;
}

}  // namespace norvane::keyring
