// The users file: salted slow hashes only, atomic owner-only rewrites, changes picked up live.
#include "server/user_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "harness/scratch_server.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder under the temp directory named by process id, so tests in one process
// reuse the name one after another and TearDown removes it each time.
class UserStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tavrel-users-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    users_ = folder_ / "users";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Reads the whole users file as raw text.
  std::string UsersText() const {
    std::ifstream in(users_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
  fs::path users_;
};

// kMinimal keeps hashing cheap in tests. Each line is "name:hash"; substr(5) and substr(4) drop
// "anna:" and "ben:", leaving just the hashes to compare.
TEST_F(UserStoreTest, StoresSaltedArgon2idHashesOwnerOnly) {
  AddUser(users_, "anna", "correct horse", HashStrength::kMinimal);
  AddUser(users_, "ben", "correct horse", HashStrength::kMinimal);

  const std::string text = UsersText();
  EXPECT_EQ(text.find("correct horse"), std::string::npos);
  std::istringstream lines(text);
  std::string anna, ben;
  std::getline(lines, anna);
  std::getline(lines, ben);
  ASSERT_EQ(anna.rfind("anna:$argon2id$", 0), 0u) << text;
  ASSERT_EQ(ben.rfind("ben:$argon2id$", 0), 0u) << text;
  // Same password, different salts: different hashes.
  EXPECT_NE(anna.substr(5), ben.substr(4));
  struct stat info {};
  ASSERT_EQ(::stat(users_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  UserStore store(users_);
  EXPECT_TRUE(store.Verify("anna", "correct horse"));
  EXPECT_TRUE(store.Verify("ben", "correct horse"));
  // Verify wants an exact match: a trailing space, a different case in the name and an unknown
  // name all fail.
  EXPECT_FALSE(store.Verify("anna", "correct horse "));
  EXPECT_FALSE(store.Verify("Anna", "correct horse"));
  EXPECT_FALSE(store.Verify("carl", "correct horse"));
}

// An empty name, a ':' or a control character in the name, and an empty password are all refused.
// The missing file afterwards shows no refused add wrote anything.
TEST_F(UserStoreTest, RefusesUnusableNamesAndPasswords) {
  const std::pair<std::string, std::string> bad[] = {
      {"", "pw"}, {"a:b", "pw"}, {"a\nb", "pw"}, {"tab\there", "pw"}, {"anna", ""}};
  for (const auto& [name, password] : bad) {
    EXPECT_THROW(AddUser(users_, name, password, HashStrength::kMinimal), std::runtime_error)
        << name;
  }
  EXPECT_FALSE(fs::exists(users_));
  // Construction throws both for a missing file and for a line whose hash is not in the expected
  // form.
  EXPECT_THROW(UserStore{users_}, std::runtime_error);  // missing file
  std::ofstream(users_) << "anna:plaintext\n";
  EXPECT_THROW(UserStore{users_}, std::runtime_error);
}

// The same store object sees the rewritten file on its next Verify; no new store is constructed.
TEST_F(UserStoreTest, ChangedFileIsPickedUpAndOldPasswordsStopWorking) {
  AddUser(users_, "anna", "first", HashStrength::kMinimal);
  UserStore store(users_);
  ASSERT_TRUE(store.Verify("anna", "first"));  // now remembered

  AddUser(users_, "anna", "second", HashStrength::kMinimal);
  AddUser(users_, "ben", "third", HashStrength::kMinimal);
  EXPECT_FALSE(store.Verify("anna", "first"));
  EXPECT_TRUE(store.Verify("anna", "second"));
  EXPECT_TRUE(store.Verify("ben", "third"));
}

// Collects the log lines of a store.
struct LogLines {
  std::vector<std::string> lines;
  LogSink sink() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
  bool Has(std::string_view part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
  }
};

// A file that fails to parse or cannot be read makes every Verify fail, even for passwords checked
// earlier; restoring the file restores logins.
TEST_F(UserStoreTest, BrokenOrMissingFileLetsNobodyIn) {
  AddUser(users_, "anna", "first", HashStrength::kMinimal);
  AddUser(users_, "ben", "second", HashStrength::kMinimal);
  LogLines log;
  UserStore store(users_, log.sink());
  ASSERT_TRUE(store.Verify("anna", "first"));
  ASSERT_TRUE(store.Verify("ben", "second"));

  // One edit removes ben and adds a malformed line: nobody gets in, not even from memory.
  const std::string good = UsersText();
  // Keeps only the first line and adds a malformed second line.
  std::ofstream(users_) << good.substr(0, good.find('\n') + 1) << "garbage line\n";
  EXPECT_FALSE(store.Verify("ben", "second"));
  EXPECT_FALSE(store.Verify("anna", "first"));
  EXPECT_TRUE(log.Has("line 2: expected name:argon2-hash; nobody can log in until it is fixed"));

  std::ofstream(users_) << good;
  EXPECT_TRUE(store.Verify("anna", "first"));

  fs::remove(users_);
  EXPECT_FALSE(store.Verify("anna", "first"));
  EXPECT_TRUE(log.Has("nobody can log in until it is readable again"));
  std::ofstream(users_) << good;
  EXPECT_TRUE(store.Verify("ben", "second"));
}

// A users file readable by group or others is logged with its octal mode; a 0600 file logs
// nothing.
TEST_F(UserStoreTest, FileOthersCanReadIsWarnedAbout) {
  AddUser(users_, "anna", "first", HashStrength::kMinimal);
  LogLines quiet;
  const UserStore quiet_store{users_, quiet.sink()};
  EXPECT_EQ(quiet.lines, std::vector<std::string>{});

  fs::permissions(users_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  LogLines log;
  const UserStore warned_store{users_, log.sink()};
  EXPECT_TRUE(log.Has("has mode 0644"));
}

// Each Verify runs exactly one slow check, for a known name, an unknown name and an empty name
// alike.
TEST_F(UserStoreTest, UnknownNamesCostASlowHashLikeKnownOnes) {
  AddUser(users_, "anna", "first", HashStrength::kMinimal);
  LogLines log;
  UserStore store(users_, log.sink());
  for (const char* name : {"anna", "nobody", ""}) {
    SCOPED_TRACE(name);
    const std::uint64_t before = store.slow_checks();
    EXPECT_FALSE(store.Verify(name, "guess"));
    EXPECT_EQ(store.slow_checks(), before + 1);
  }
}

// Default strength makes each check slow enough that eight threads overlap. With one check running
// and one waiting, at least one thread must get kBusy.
TEST_F(UserStoreTest, PasswordChecksBeyondTheLimitAreRefusedAsBusy) {
  AddUser(users_, "anna", "first");  // a real user's cost: about 100 ms and 64 MiB a check
  LogLines log;
  UserStore store(users_, log.sink(),
                  {.free_failures = 100, .concurrent_checks = 1, .waiting_checks = 1});
  std::atomic<int> busy = 0, refused = 0;
  std::vector<std::thread> guessers;
  guessers.reserve(8);
  // Every thread uses its own address, and free_failures is 100, so backoff cannot explain a
  // refusal here.
  for (int i = 0; i < 8; ++i) {
    guessers.emplace_back([&, i] {
      const LoginOutcome outcome =
          store.Check("anna", "guess", "10.0.0." + std::to_string(i)).outcome;
      (outcome == LoginOutcome::kBusy ? busy : refused) += 1;
    });
  }
  for (std::thread& guesser : guessers) guesser.join();
  EXPECT_GE(busy, 1);
  // At least one of the eight was busy, so at most seven slow checks ran; none was accepted.
  EXPECT_LE(store.slow_checks(), 7u);
  EXPECT_EQ(busy + refused, 8);
  // Once the crowd is gone, checks go through again.
  EXPECT_TRUE(store.Verify("anna", "first"));
}

// With free_failures 2, the third failure for a name and address pair, or from one address, starts
// a backoff; the per-user limit is 5 failures across all addresses.
TEST_F(UserStoreTest, RepeatedFailuresBackOffPerPairPerAddressAndPerUser) {
  for (const char* name : {"anna", "ben", "carl", "dora"}) {
    AddUser(users_, name, std::string(name) + "-pw", HashStrength::kMinimal);
  }
  LogLines log;
  UserStore store(
      users_, log.sink(),
      {.free_failures = 2, .user_free_failures = 5, .first_backoff = std::chrono::hours(1)});
  // This accepted check marks anna's password as verified, which later exempts her from the
  // per-user limit.
  ASSERT_EQ(store.Check("anna", "anna-pw", "10.0.0.1").outcome, LoginOutcome::kAccepted);

  // A stranger guessing ben's password is stopped at his own address...
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(store.Check("ben", "wrong\x1b[2J", "10.6.6.6").outcome, LoginOutcome::kRefused);
  }
  const LoginResult stranger = store.Check("ben", "ben-pw", "10.6.6.6");
  EXPECT_EQ(stranger.outcome, LoginOutcome::kBackingOff);
  EXPECT_GT(stranger.retry_after.count(), 60);  // capped at max_backoff
  // ...and cannot lock ben out: from elsewhere ben logs in at once.
  EXPECT_EQ(store.Check("ben", "ben-pw", "10.0.0.2").outcome, LoginOutcome::kAccepted);

  // Three wrong guesses from one address, each for another name, stop that address.
  for (const char* name : {"x", "y", "z"}) {
    EXPECT_EQ(store.Check(name, "pw", "10.7.7.7").outcome, LoginOutcome::kRefused);
  }
  EXPECT_EQ(store.Check("carl", "carl-pw", "10.7.7.7").outcome, LoginOutcome::kBackingOff);
  EXPECT_EQ(store.Check("carl", "carl-pw", "10.0.0.3").outcome, LoginOutcome::kAccepted);

  // Guesses for dora from many addresses, each within its own allowance, add up to the
  // per-user limit: then dora waits from everywhere.
  for (int i = 0; i < 6; ++i) {
    const std::string address = "dora-host-" + std::to_string(i);
    // Each of the six addresses fails only once, within its own allowance; six failures in total
    // exceed dora's five.
    EXPECT_EQ(store.Check("dora", "wrong", address).outcome, LoginOutcome::kRefused);
  }
  EXPECT_EQ(store.Check("dora", "dora-pw", "10.0.0.4").outcome, LoginOutcome::kBackingOff);
  // anna's password was verified before: the same guessing does not stop her.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(store.Check("anna", "wrong", "anna-host-" + std::to_string(i)).outcome,
              LoginOutcome::kRefused);
  }
  EXPECT_EQ(store.Check("anna", "anna-pw", "10.0.0.5").outcome, LoginOutcome::kAccepted);

  // Failures are logged with user and address, control characters escaped, never the password.
  EXPECT_TRUE(log.Has("failed login for user \"ben\" from 10.6.6.6"));
  // The passwords sent contain "wrong", so finding it in any log line would mean a password was
  // logged.
  EXPECT_FALSE(log.Has("wrong"));
  // The escape byte in the user name is logged as \x1B, not raw.
  EXPECT_TRUE(store
                  .Check("b\x1b"
                         "en",
                         "x", "h")
                  .outcome == LoginOutcome::kRefused);
  EXPECT_TRUE(log.Has("failed login for user \"b\\x1Ben\" from h"));
}

// Changing a password or deleting a user needs that user to exist; the file keeps mode 0600 after
// the rewrites.
TEST_F(UserStoreTest, OperatorCommandsChangeListAndRemoveExistingUsersOnly) {
  AddUser(users_, "alice", "first", HashStrength::kMinimal);
  AddUser(users_, "bob", "bob's", HashStrength::kMinimal);
  ChangeUserPassword(users_, "alice", "second", HashStrength::kMinimal);
  EXPECT_THROW(ChangeUserPassword(users_, "carol", "x", HashStrength::kMinimal),
               std::runtime_error);
  EXPECT_THROW(ChangeUserPassword(users_, "alice", "", HashStrength::kMinimal), std::runtime_error);
  UserStore store(users_);
  EXPECT_FALSE(store.Verify("alice", "first"));
  EXPECT_TRUE(store.Verify("alice", "second"));

  DeleteUser(users_, "alice");
  EXPECT_THROW(DeleteUser(users_, "alice"), std::runtime_error);
  EXPECT_EQ(UserNames(users_), std::vector<std::string>{"bob"});
  // The store built earlier picks up the deletion and bob's unchanged entry.
  EXPECT_FALSE(store.Verify("alice", "second"));
  EXPECT_TRUE(store.Verify("bob", "bob's"));
  struct stat info {};
  ASSERT_EQ(::stat(users_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Listing or deleting users in a missing file throws rather than creating the file.
  EXPECT_THROW(UserNames(folder_ / "missing"), std::runtime_error);
  EXPECT_THROW(DeleteUser(folder_ / "missing", "bob"), std::runtime_error);
}

// root changing the users file of a service account leaves the file to that account.
TEST_F(UserStoreTest, RewrittenFileKeepsItsOwner) {
  // Each of the three commands rewrites the file; owner, group and mode must stay as they were
  // set, which only root can arrange for another account.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
  AddUser(users_, "alice", "first", HashStrength::kMinimal);
  ASSERT_EQ(::chown(users_.c_str(), 65534, 65534), 0);
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { AddUser(users_, "bob", "bob's", HashStrength::kMinimal); },
           [&] { ChangeUserPassword(users_, "alice", "second", HashStrength::kMinimal); },
           [&] { DeleteUser(users_, "bob"); }}) {
    change();
    struct stat info {};
    ASSERT_EQ(::stat(users_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

// The users file sits beside the store folder; a user added after the server starts can log in on
// the first request.
TEST(UserStoreServerTest, UserAddedWhileServingCanLogIn) {
  ScratchServer server;
  const fs::path users = server.store().parent_path() / "users";
  AddUser(users, "late", "comer", HashStrength::kMinimal);
  testing::SoapCaller caller(server);
  const auto reply = caller.Call(
      "getFiles", {{"dir", "/"}, {"username", "late"}, {"password", "comer"}, {"dtype", "0"}});
  EXPECT_EQ(reply.answer, "<files></files>");
}

}  // namespace
}  // namespace tavrel
