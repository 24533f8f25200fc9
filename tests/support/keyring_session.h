// A desktop keyring for tests: a private D-Bus session bus without service activation
// (nothing is started behind the test's back) for the whole suite, in a scratch home folder,
// and gnome-keyring's Secret Service on it while a test wants one.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/keyring.h"

extern char** environ;

namespace norvane::testing {

namespace fs = std::filesystem;

// A program in the usual folders, or "".
inline std::string Program(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Starts argv with stdin and stdout connected to pipes; returns the pid (or -1).
// The child's input before its output, as pipe(2) and the standard streams order them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
inline pid_t Spawn(const std::vector<std::string>& argv, int& to_child, int& from_child) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_child = in[1];
  from_child = out[0];
  return pid;
}

inline void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

// Base is the fixture it extends (its SetUp runs first).
template <class Base = ::testing::Test>
class KeyringSessionTest : public Base {
 protected:
  static void SetUpTestSuite() {
    dbus_ = Program("dbus-daemon");
    keyring_ = Program("gnome-keyring-daemon");
    if (dbus_.empty() || keyring_.empty()) return;
    std::string pattern = fs::temp_directory_path() / "norvane-keyring-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    home_ = pattern;
    fs::create_directories(home_ / "run");
    fs::permissions(home_ / "run", fs::perms::owner_all);
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
          "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL"}) {
      const char* value = std::getenv(name);
      saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("GNOME_KEYRING_CONTROL");

    const fs::path config = home_ / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << home_.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    int to_bus, from_bus;
    bus_ = Spawn({dbus_, "--config-file=" + config.string(), "--nofork", "--print-address=1"},
                 to_bus, from_bus);
    if (bus_ <= 0) return;
    ::close(to_bus);
    std::string address;
    char c;
    while (::read(from_bus, &c, 1) == 1 && c != '\n') address += c;
    ::close(from_bus);
    if (!address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }

  static void TearDownTestSuite() {
    Stop(bus_);
    for (const auto& [name, value] : saved_env_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    if (!home_.empty()) fs::remove_all(home_);
    keyring::ForgetAbsence();
  }

  void SetUp() override {
    Base::SetUp();
    if (dbus_.empty() || keyring_.empty()) {
      GTEST_SKIP() << "no desktop keyring on this machine (dbus-daemon and "
                      "gnome-keyring-daemon are needed; scripts/install-deps.sh installs them)";
    }
    ASSERT_GT(bus_, 0) << "the session bus did not start";
    keyring::ForgetAbsence();
  }
  void TearDown() override {
    StopKeyring();
    keyring::ForgetAbsence();
    Base::TearDown();
  }

  // Starts the keyring daemon, with the login keyring unlocked by a typed password or locked;
  // waits until it answers on the bus.
  void StartKeyring(bool unlocked) {
    std::vector<std::string> argv = {keyring_, "--foreground", "--components=secrets"};
    if (unlocked) argv.push_back("--unlock");
    int to_keyring, from_keyring;
    keyring_pid_ = Spawn(argv, to_keyring, from_keyring);
    ASSERT_GT(keyring_pid_, 0);
    if (unlocked) {
      ASSERT_EQ(::write(to_keyring, "login password", 14), 14);
    }
    ::close(to_keyring);
    ::close(from_keyring);
    // The daemon's name appears on the bus shortly; until then a call finds no keyring.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (keyring::Find("probe", "probe").answer == keyring::Answer::kAbsent) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the keyring daemon did not come up";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      keyring::ForgetAbsence();
    }
  }
  void StopKeyring() {
    Stop(keyring_pid_);
    keyring::ForgetAbsence();
  }

  static inline std::string dbus_, keyring_;
  static inline fs::path home_;
  static inline pid_t bus_ = -1;
  static inline std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  pid_t keyring_pid_ = -1;
};

}  // namespace norvane::testing
