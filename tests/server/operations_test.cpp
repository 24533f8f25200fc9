// The five operations over the folder tree, their refusals, credentials and path checks.
#include <gtest/gtest.h>

#include <fstream>

#include "server/scratch_server.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::SoapCaller;
using testing::SoapReply;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OperationsTest : public ::testing::Test {
 protected:
  ScratchServer server_;
  SoapCaller caller_{server_};

  SoapReply GetFilesAs(const std::string& dtype, const std::string& dir) {
    return caller_.Call("getFiles", {{"dir", dir},
                                     {"username", server_.user()},
                                     {"password", server_.password()},
                                     {"dtype", dtype}});
  }
};

TEST_F(OperationsTest, FolderAndDocumentLifecycle) {
  const std::string rtf_xml = "<?xml version=\"1.0\"?>\r\n<Document><D>Hi</D></Document>";
  const std::string workbook = "<?xml version=\"1.0\"?>\r\n<Workbook/>\r\n";
  const std::string slides = "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>AAEC</ppt>";

  EXPECT_EQ(caller_.CreateFolder("/", "Reports").answer, "OK");
  EXPECT_EQ(caller_.CreateFolder("/Reports", "2026").answer, "OK");
  EXPECT_EQ(caller_.SaveFile("/Reports", "memo.rtf", 100, rtf_xml).answer, "OK");
  EXPECT_EQ(caller_.SaveFile("/Reports", "budget.xml", 200, workbook).answer, "OK");
  EXPECT_EQ(caller_.SaveFile("/Reports", "deck.ppt", 300, slides).answer, "OK");
  EXPECT_EQ(caller_.SaveFile("/Reports", "Zeta.pdf", 400, "%PDF").answer, "OK");

  // Every entry whatever dtype asks for; folders first, then names in byte order.
  const std::string listing =
      "<files><file name=\"2026\" type=\"1\" access=\"7\"/>"
      "<file name=\"Zeta.pdf\" type=\"400\" access=\"7\"/>"
      "<file name=\"budget.xml\" type=\"200\" access=\"7\"/>"
      "<file name=\"deck.ppt\" type=\"300\" access=\"7\"/>"
      "<file name=\"memo.rtf\" type=\"100\" access=\"7\"/></files>";
  EXPECT_EQ(GetFilesAs("100", "/Reports").answer, listing);
  EXPECT_EQ(GetFilesAs("0", "/Reports").answer, listing);
  EXPECT_EQ(caller_.GetFiles("/").answer,
            "<files><file name=\"Reports\" type=\"1\" access=\"7\"/></files>");
  EXPECT_EQ(caller_.GetFiles("/Reports/2026").answer, "<files></files>");

  EXPECT_EQ(caller_.GetContent("/Reports", "memo.rtf").answer, rtf_xml);
  EXPECT_EQ(caller_.GetContent("/Reports", "budget.xml").answer, workbook);
  EXPECT_EQ(caller_.GetContent("/Reports", "deck.ppt").answer, slides);
  EXPECT_EQ(ReadFile(server_.store() / "Reports" / "budget.xml"), workbook);

  // Storing under an existing name replaces text and type.
  EXPECT_EQ(caller_.SaveFile("/Reports", "memo.rtf", 200, "<Workbook/>").answer, "OK");
  EXPECT_EQ(caller_.GetContent("/Reports", "memo.rtf").answer, "<Workbook/>");
  EXPECT_NE(caller_.GetFiles("/Reports").answer.find("name=\"memo.rtf\" type=\"200\""),
            std::string::npos);

  EXPECT_EQ(caller_.Delete("/Reports", "memo.rtf", 200).answer, "OK");
  EXPECT_EQ(caller_.Delete("/Reports", "2026", 1).answer, "OK");
  EXPECT_EQ(caller_.GetFiles("/Reports").answer.find("memo.rtf"), std::string::npos);
  EXPECT_FALSE(fs::exists(server_.store() / "Reports" / "2026"));

  // A folder goes only once it is empty.
  EXPECT_NE(caller_.Delete("/", "Reports", 1).fault.find("not empty"), std::string::npos);
  for (const char* name : {"budget.xml", "deck.ppt", "Zeta.pdf"}) {
    EXPECT_EQ(caller_.Delete("/Reports", name, 0).answer, "OK");
  }
  EXPECT_EQ(caller_.Delete("/", "Reports", 1).answer, "OK");
  EXPECT_EQ(caller_.GetFiles("/").answer, "<files></files>");
}

TEST_F(OperationsTest, FilesPutIntoTheStoreByHandGetATypeFromTheirExtension) {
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

TEST_F(OperationsTest, RefusedOperationsAreFaults) {
  ASSERT_EQ(caller_.CreateFolder("/", "Reports").answer, "OK");
  ASSERT_EQ(caller_.SaveFile("/", "memo.rtf", 100, "<Document/>").answer, "OK");
  const std::string user = server_.user(), password = server_.password();
  struct Case {
    const char* what;
    SoapReply reply;
    const char* fault;
  };
  const Case cases[] = {
      {"list a missing folder", caller_.GetFiles("/Nope"), "Folder not found: \"/Nope\""},
      {"fetch a missing document", caller_.GetContent("/", "nope.rtf"),
       "Document not found: \"nope.rtf\""},
      {"fetch a folder", caller_.GetContent("/", "Reports"), "Not a document: \"Reports\""},
      {"fetch from a missing folder", caller_.GetContent("/Nope", "memo.rtf"), "Folder not found"},
      {"create an existing folder", caller_.CreateFolder("/", "Reports"), "already exists"},
      {"create a folder over a document", caller_.CreateFolder("/", "memo.rtf"), "already exists"},
      {"store over a folder", caller_.SaveFile("/", "Reports", 100, "x"),
       "A folder of that name already exists: \"Reports\""},
      {"store into a missing folder", caller_.SaveFile("/Nope", "a.rtf", 100, "x"),
       "Folder not found"},
      {"store an unknown type", caller_.SaveFile("/", "a.rtf", 2, "x"),
       "Unsupported document type: \"2\""},
      {"delete a missing entry", caller_.Delete("/", "nope", 100), "Not found: \"nope\""},
      {"unknown operation",
       caller_.Call("renameFile", {{"dir", "/"}, {"username", user}, {"password", password}}),
       "Unknown operation: \"renameFile\""},
      {"no dir", caller_.Call("getFiles", {{"username", user}, {"password", password}}),
       "Missing attribute \"dir\" in getFiles"},
      {"no name",
       caller_.Call("delete", {{"dir", "/"}, {"username", user}, {"password", password}}),
       "Missing attribute \"name\" in delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.reply.status, 500);
    EXPECT_EQ(c.reply.answer, "");
    EXPECT_NE(c.reply.fault.find(c.fault), std::string::npos) << c.reply.fault;
  }
  EXPECT_EQ(caller_.GetContent("/", "memo.rtf").answer, "<Document/>");
  EXPECT_EQ(caller_.GetFiles("/").answer,
            "<files><file name=\"Reports\" type=\"1\" access=\"7\"/>"
            "<file name=\"memo.rtf\" type=\"100\" access=\"7\"/></files>");
}

TEST_F(OperationsTest, WrongCredentialsAreRefusedForEveryOperation) {
  ASSERT_EQ(caller_.SaveFile("/", "memo.rtf", 100, "<Document/>").answer, "OK");
  const std::pair<std::string, std::string> wrong[] = {
      {server_.user(), "wrong"},
      {server_.user(), ""},
      {server_.user(), server_.password() + " "},
      {"Tester", server_.password()},
      {"nobody", server_.password()},
      {"", ""},
  };
  for (const auto& [user, password] : wrong) {
    SCOPED_TRACE(user + "/" + password);
    const auto call = [&](const char* operation, const char* name, const std::string& content) {
      return caller_.Call(operation,
                          {{"dir", "/"},
                           {"name", name},
                           {"type", "100"},
                           {"username", user},
                           {"password", password}},
                          content);
    };
    for (const SoapReply& reply :
         {call("getFiles", "", ""), call("getContent", "memo.rtf", ""),
          call("saveFile", "memo.rtf", "overwritten"), call("createFolder", "New", ""),
          call("delete", "memo.rtf", "")}) {
      EXPECT_EQ(reply.status, 500);
      EXPECT_EQ(reply.fault, "Invalid user name or password");
    }
  }
  // Without credentials at all.
  EXPECT_EQ(caller_.Call("getFiles", {{"dir", "/"}}).fault, "Invalid user name or password");
  EXPECT_EQ(caller_.GetContent("/", "memo.rtf").answer, "<Document/>");
  EXPECT_FALSE(fs::exists(server_.store() / "New"));
}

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

TEST_F(OperationsTest, PathsNeverLeaveTheStore) {
  // The users file lies beside the store folder: "../users" would reach it.
  const fs::path users = server_.store().parent_path() / "users";
  const std::string users_before = ReadFile(users);
  ASSERT_EQ(caller_.CreateFolder("/", "a").answer, "OK");

  const char* bad_dirs[] = {"/..",        "/../",  "..",       "",           "a",     "/a/",
                            "//",         "/a//b", "/.",       "/./a",       "/a/..", "/a/../..",
                            "/a\\..\\..", "\\",    "/.tavrel", "/a/.tavrel", "/a\\b"};
  for (const char* dir : bad_dirs) {
    SCOPED_TRACE(std::string("dir ") + dir);
    EXPECT_EQ(caller_.GetFiles(dir).fault, std::string("Invalid folder path: \"") + dir + "\"");
    EXPECT_NE(caller_.GetContent(dir, "users").fault.find("Invalid folder path"),
              std::string::npos);
    EXPECT_NE(caller_.SaveFile(dir, "users", 100, "owned").fault.find("Invalid folder path"),
              std::string::npos);
  }
  const char* bad_names[] = {"..",  ".",         "",     "../users", "/users",
                             "a/b", "..\\users", "a\\b", ".tavrel",  "/"};
  for (const char* name : bad_names) {
    SCOPED_TRACE(std::string("name ") + name);
    const std::string fault = std::string("Invalid name: \"") + name + "\"";
    EXPECT_EQ(caller_.GetContent("/", name).fault, fault);
    EXPECT_EQ(caller_.SaveFile("/", name, 100, "owned").fault, fault);
    EXPECT_EQ(caller_.CreateFolder("/a", name).fault, fault);
    EXPECT_EQ(caller_.Delete("/a", name, 1).fault, fault);
  }
  EXPECT_EQ(caller_.SaveFile("/", std::string(256, 'n'), 100, "x").fault.substr(0, 13),
            "Invalid name:");
  EXPECT_EQ(caller_.SaveFile("/", std::string(255, 'n'), 100, "x").answer, "OK");

  EXPECT_EQ(ReadFile(users), users_before);
  EXPECT_TRUE(fs::exists(server_.store() / "a"));
  EXPECT_EQ(caller_.GetFiles("/a").answer, "<files></files>");
}

TEST_F(OperationsTest, NamesAreUtf8BothWays) {
  ASSERT_EQ(caller_.SaveFile("/", "caf\xC3\xA9 \xE2\x82\xAC.rtf", 100, "x").answer, "OK");
  std::ofstream(server_.store() / "latin\xE9.rtf") << "put in by hand";

  EXPECT_EQ(
      caller_.GetFiles("/").answer,
      "<files><file name=\"caf\xC3\xA9 \xE2\x82\xAC.rtf\" type=\"100\" access=\"7\"/></files>");
  EXPECT_EQ(caller_.GetContent("/", "caf\xC3\xA9 \xE2\x82\xAC.rtf").answer, "x");
  EXPECT_EQ(caller_.GetContent("/", "latin\xE9.rtf").fault, "Invalid name: not UTF-8");
  EXPECT_EQ(caller_.SaveFile("/", "a\xFF", 100, "x").fault, "Invalid name: not UTF-8");
  EXPECT_EQ(caller_.CreateFolder("/", "\xED\xA0\x80").fault, "Invalid name: not UTF-8");
  EXPECT_EQ(caller_.GetFiles("/a\xC0\xAF..").fault, "Invalid folder path: not UTF-8");
}

TEST_F(OperationsTest, SymbolicLinksAreNeitherListedNorFollowed) {
  const fs::path outside = server_.store().parent_path();
  fs::create_directory_symlink(outside, server_.store() / "out");
  fs::create_symlink(outside / "users", server_.store() / "users-link");
  const std::string users_before = ReadFile(outside / "users");

  EXPECT_EQ(caller_.GetFiles("/").answer, "<files></files>");
  EXPECT_EQ(caller_.GetFiles("/out").fault, "Folder not found: \"/out\"");
  EXPECT_NE(caller_.GetContent("/out", "users").fault.find("Folder not found"), std::string::npos);
  EXPECT_NE(caller_.GetContent("/", "users-link").fault.find("not found"), std::string::npos);
  EXPECT_NE(caller_.SaveFile("/out", "users", 100, "owned").fault.find("Folder not found"),
            std::string::npos);
  EXPECT_EQ(caller_.SaveFile("/", "users-link", 100, "owned").fault,
            "Not a document: \"users-link\"");
  EXPECT_EQ(caller_.CreateFolder("/out", "x").fault, "Folder not found: \"/out\"");
  EXPECT_EQ(caller_.Delete("/", "users-link", 100).fault, "Not found: \"users-link\"");
  EXPECT_EQ(ReadFile(outside / "users"), users_before);
  EXPECT_FALSE(fs::exists(outside / "x"));
}

TEST_F(OperationsTest, LinksInTheMetadataFolderAreNotFollowed) {
  const fs::path outside = server_.store().parent_path() / "outside";
  fs::create_directory(outside);
  std::ofstream(outside / "victim.rtf") << "keep me";

  // The whole metadata folder a link: uploads must not land outside.
  fs::create_directory_symlink(outside, server_.store() / ".tavrel");
  EXPECT_NE(caller_.SaveFile("/", "new.rtf", 100, "x").fault.find("Could not store \"new.rtf\""),
            std::string::npos);
  EXPECT_EQ(caller_.SaveFile("/", "victim.rtf", 100, "owned").status, 500);

  // Only its types folder a link: type records must neither overwrite nor delete outside.
  ASSERT_EQ(caller_.CreateFolder("/", "a").answer, "OK");
  fs::create_directory(server_.store() / "a" / ".tavrel");
  fs::create_directory_symlink(outside, server_.store() / "a" / ".tavrel" / "types");
  EXPECT_EQ(caller_.SaveFile("/a", "victim.rtf", 100, "owned").status, 500);
  std::ofstream(server_.store() / "a" / "victim.rtf") << "by hand";
  EXPECT_EQ(caller_.GetFiles("/a").answer,
            "<files><file name=\"victim.rtf\" type=\"100\" access=\"7\"/></files>");
  EXPECT_EQ(caller_.Delete("/a", "victim.rtf", 100).answer, "OK");
  // Deleting the folder removes the link itself, not what it points to.
  EXPECT_EQ(caller_.Delete("/", "a", 1).answer, "OK");

  EXPECT_EQ(ReadFile(outside / "victim.rtf"), "keep me");
  std::vector<std::string> outside_names;
  for (const auto& entry : fs::directory_iterator(outside)) {
    outside_names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(outside_names, std::vector<std::string>{"victim.rtf"});
}

TEST_F(OperationsTest, NamesWithControlCharactersAreRefusedAndNotListed) {
  ASSERT_EQ(caller_.CreateFolder("/", "a").answer, "OK");
  const std::pair<std::string, const char*> cases[] = {
      {"\x1b[31mred", "U+001B"},
      {"two\rlines", "U+000D"},
      {"two\nlines", "U+000A"},
      {"tab\there", "U+0009"},
      {"bell\x07", "U+0007"},
      {"del\x7f", "U+007F"},
      {"c1 \xC2\x9B", "U+009B"},
      {"next\xC2\x85", "U+0085"},
      {"cod.\xE2\x80\xAE"
       "fdp",
       "U+202E"},
      {"\xE2\x81\xA6isolate", "U+2066"},
      {"mark\xE2\x80\x8F", "U+200F"},
      {"arabic\xD8\x9C", "U+061C"},
  };
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(code);
    const std::string why = std::string("control character ") + code + " is not allowed";
    EXPECT_EQ(caller_.SaveFile("/", name, 100, "x").fault, "Invalid name: " + why);
    EXPECT_EQ(caller_.CreateFolder("/", name).fault, "Invalid name: " + why);
    EXPECT_EQ(caller_.GetContent("/", name).fault, "Invalid name: " + why);
    EXPECT_EQ(caller_.GetFiles("/a/" + name).fault, "Invalid folder path: " + why);
  }
  // Put in by hand, such names are not listed.
  std::ofstream(server_.store() / "a" / "\x1b]0;title\x07.rtf") << "x";
  std::ofstream(server_.store() / "a" / "plain \xC3\xA9.rtf") << "x";
  EXPECT_EQ(caller_.GetFiles("/a").answer,
            "<files><file name=\"plain \xC3\xA9.rtf\" type=\"100\" access=\"7\"/></files>");
}

}  // namespace
}  // namespace tavrel
