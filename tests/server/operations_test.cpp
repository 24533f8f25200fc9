// What only the folder store has: files put in by hand, symbolic links, the metadata folder;
// and the login backoff. The operations themselves: store_operations_test.cpp.
#include <gtest/gtest.h>

#include <fstream>

#include "file_contents.h"
#include "harness/scratch_server.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::ReadFile;
using testing::SoapCaller;
using testing::SoapReply;
namespace fs = std::filesystem;

// Each test gets a fresh ScratchServer and a SoapCaller bound to it. Members are built in
// declaration order, so caller_ is always constructed from a server_ that already exists.
class OperationsTest : public ::testing::Test {
 protected:
  ScratchServer server_;
  SoapCaller caller_{server_};
};

TEST_F(OperationsTest, FilesPutIntoTheStoreByHandGetATypeFromTheirExtension) {
  // These files are written straight into the store folder rather than through SaveFile, so the
  // listing can only go by the name. a.RTF and the extensionless f both come back as 100, and
  // e.xml shares 200 with b.xls.
  for (const char* name : {"a.RTF", "b.xls", "c.ppt", "d.pdf", "e.xml", "f"}) {
    std::ofstream(server_.store() / name) << "x";
  }
  EXPECT_EQ(caller_.GetFiles("/").answer,
            "<files><file name=\"a.RTF\" type=\"100\" access=\"7\"/>"
            "<file name=\"b.xls\" type=\"200\" access=\"7\"/>"
            "<file name=\"c.ppt\" type=\"300\" access=\"7\"/>"
            "<file name=\"d.pdf\" type=\"400\" access=\"7\"/>"
            "<file name=\"e.xml\" type=\"200\" access=\"7\"/>"
            "<file name=\"f\" type=\"100\" access=\"7\"/></files>");
}

// free_failures is 1, so the second wrong guess is already past the allowance. The third call,
// made with the right password, is then refused with status 500 and told to wait instead of
// getting a listing.
TEST(LoginBackoffTest, RepeatedGuessesAreToldToWait) {
  ScratchServer server(
      {.login_limits = {.free_failures = 1, .first_backoff = std::chrono::minutes(10)}});
  SoapCaller caller(server);
  auto list_as = [&](const std::string& password) {
    return caller.Call("getFiles",
                       {{"dir", "/"}, {"username", server.user()}, {"password", password}});
  };
  EXPECT_EQ(list_as("guess 1").fault, "Invalid user name or password");
  EXPECT_EQ(list_as("guess 2").fault, "Invalid user name or password");
  const SoapReply waiting = list_as(server.password());
  EXPECT_EQ(waiting.status, 500);
  EXPECT_EQ(waiting.fault, "Too many failed logins; try again in 300 s");
}

TEST_F(OperationsTest, SymbolicLinksAreNeitherListedNorFollowed) {
  // The store's parent folder holds a users file. The test reads it before and after the calls to
  // show that nothing wrote to it through a link.
  const fs::path outside = server_.store().parent_path();
  fs::create_directory_symlink(outside, server_.store() / "out");
  fs::create_symlink(outside / "users", server_.store() / "users-link");
  const std::string users_before = ReadFile(outside / "users");

  // Both entries are links, one to a folder and one to a file, so the root lists as empty.
  EXPECT_EQ(caller_.GetFiles("/").answer, "<files></files>");
  EXPECT_EQ(caller_.GetFiles("/out").fault, "Folder not found: \"/out\"");
  EXPECT_NE(caller_.GetContent("/out", "users").fault.find("Folder not found"), std::string::npos);
  EXPECT_NE(caller_.GetContent("/", "users-link").fault.find("not found"), std::string::npos);
  EXPECT_NE(caller_.SaveFile("/out", "users", 100, "owned").fault.find("Folder not found"),
            std::string::npos);
  // Saving onto a link is refused by name rather than written through to the file it points at.
  EXPECT_EQ(caller_.SaveFile("/", "users-link", 100, "owned").fault,
            "Not a document: \"users-link\"");
  EXPECT_EQ(caller_.CreateFolder("/out", "x").fault, "Folder not found: \"/out\"");
  EXPECT_EQ(caller_.Delete("/", "users-link", 100).fault, "Not found: \"users-link\"");
  EXPECT_EQ(ReadFile(outside / "users"), users_before);
  EXPECT_FALSE(fs::exists(outside / "x"));
}

TEST_F(OperationsTest, LinksInTheMetadataFolderAreNotFollowed) {
  // A folder beside the store, with a file whose content must survive every call below.
  const fs::path outside = server_.store().parent_path() / "outside";
  fs::create_directory(outside);
  std::ofstream(outside / "victim.rtf") << "keep me";

  // The whole metadata folder a link: uploads must not land outside.
  fs::create_directory_symlink(outside, server_.store() / ".tavrel");
  EXPECT_NE(caller_.SaveFile("/", "new.rtf", 100, "x").fault.find("Could not store \"new.rtf\""),
            std::string::npos);
  // Overwriting a file that already exists outside, through the linked metadata folder, fails as
  // well.
  EXPECT_EQ(caller_.SaveFile("/", "victim.rtf", 100, "owned").status, 500);

  // Only its types folder a link: type records must neither overwrite nor delete outside.
  ASSERT_EQ(caller_.CreateFolder("/", "a").answer, "OK");
  fs::create_directory(server_.store() / "a" / ".tavrel");
  fs::create_directory_symlink(outside, server_.store() / "a" / ".tavrel" / "types");
  EXPECT_EQ(caller_.SaveFile("/a", "victim.rtf", 100, "owned").status, 500);
  std::ofstream(server_.store() / "a" / "victim.rtf") << "by hand";
  // A file put in by hand next to the linked types folder is still listed, with the type its
  // extension gives.
  EXPECT_EQ(caller_.GetFiles("/a").answer,
            "<files><file name=\"victim.rtf\" type=\"100\" access=\"7\"/></files>");
  EXPECT_EQ(caller_.Delete("/a", "victim.rtf", 100).answer, "OK");
  // Deleting the folder removes the link itself, not what it points to.
  EXPECT_EQ(caller_.Delete("/", "a", 1).answer, "OK");

  // After all the calls, the outside folder holds exactly the one file it started with, unchanged.
  // No upload or type record created anything there, and neither delete removed anything.
  EXPECT_EQ(ReadFile(outside / "victim.rtf"), "keep me");
  std::vector<std::string> outside_names;
  for (const auto& entry : fs::directory_iterator(outside)) {
    outside_names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(outside_names, std::vector<std::string>{"victim.rtf"});
}

}  // namespace
}  // namespace tavrel
