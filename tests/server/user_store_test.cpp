// The users file: salted slow hashes only, atomic owner-only rewrites, changes picked up live.
#include "server/user_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "server/scratch_server.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

class UserStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tavrel-users-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    users_ = folder_ / "users";
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string UsersText() const {
    std::ifstream in(users_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
  fs::path users_;
};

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
  EXPECT_FALSE(store.Verify("anna", "correct horse "));
  EXPECT_FALSE(store.Verify("Anna", "correct horse"));
  EXPECT_FALSE(store.Verify("carl", "correct horse"));
}

TEST_F(UserStoreTest, RefusesUnusableNamesAndPasswords) {
  const std::pair<std::string, std::string> bad[] = {
      {"", "pw"}, {"a:b", "pw"}, {"a\nb", "pw"}, {"tab\there", "pw"}, {"anna", ""}};
  for (const auto& [name, password] : bad) {
    EXPECT_THROW(AddUser(users_, name, password, HashStrength::kMinimal), std::runtime_error)
        << name;
  }
  EXPECT_FALSE(fs::exists(users_));
  EXPECT_THROW(UserStore{users_}, std::runtime_error);  // missing file
  std::ofstream(users_) << "anna:plaintext\n";
  EXPECT_THROW(UserStore{users_}, std::runtime_error);
}

TEST_F(UserStoreTest, ChangedFileIsPickedUpAndOldPasswordsStopWorking) {
  AddUser(users_, "anna", "first", HashStrength::kMinimal);
  UserStore store(users_);
  ASSERT_TRUE(store.Verify("anna", "first"));  // now remembered

  AddUser(users_, "anna", "second", HashStrength::kMinimal);
  AddUser(users_, "ben", "third", HashStrength::kMinimal);
  EXPECT_FALSE(store.Verify("anna", "first"));
  EXPECT_TRUE(store.Verify("anna", "second"));
  EXPECT_TRUE(store.Verify("ben", "third"));

  // A broken edit keeps the last good list in force.
  std::ofstream(users_, std::ios::app) << "garbage line\n";
  EXPECT_TRUE(store.Verify("ben", "third"));
  EXPECT_FALSE(store.Verify("ben", "wrong"));
}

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
