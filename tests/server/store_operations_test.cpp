// The five operations, their refusals, credentials and path checks, against the folder store
// and the PostgreSQL store alike; then several server instances sharing one database.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <pugixml.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "file_contents.h"
#include "harness/scratch_server.h"
#include "scratch_cluster.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::ReadFile;
using testing::SharedCluster;
using testing::SoapCaller;
using testing::SoapReply;
namespace fs = std::filesystem;

// Selects which store a parameterised test runs against; the folder backend keeps entries as files
// under server_.store(), the other keeps them in a database.
enum class Backend { kFolder, kPostgres };

// Default options give the folder store; for PostgreSQL each call asks the shared cluster for a
// new database, so every test instance starts from an empty store and sees no entries from other
// tests.
ScratchServerOptions OptionsFor(Backend backend) {
  ScratchServerOptions options;
  if (backend == Backend::kPostgres) options.database_uri = SharedCluster().NewDatabase();
  return options;
}

// Every TEST_P below runs once per Backend value, each time with its own fresh server.
class StoreOperationsTest : public ::testing::TestWithParam<Backend> {
 protected:
  // Gates checks that look at files on disk, which only mean something when the folder backend
  // holds the entries.
  bool folder() const { return GetParam() == Backend::kFolder; }

  // server_ must be declared before caller_: members are initialised in declaration order and
  // caller_ is built from server_.
  ScratchServer server_{OptionsFor(GetParam())};
  SoapCaller caller_{server_};

  // Builds the getFiles request by hand so the test can choose dtype, while still sending the
  // server's own user name and password.
  SoapReply GetFilesAs(const std::string& dtype, const std::string& dir) {
    return caller_.Call("getFiles", {{"dir", dir},
                                     {"username", server_.user()},
                                     {"password", server_.password()},
                                     {"dtype", dtype}});
  }
};

// The name generator gives each instance a readable suffix, so a failure reads as, for example,
// Stores/StoreOperationsTest.FolderAndDocumentLifecycle/Postgres.
INSTANTIATE_TEST_SUITE_P(Stores, StoreOperationsTest,
                         ::testing::Values(Backend::kFolder, Backend::kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& test) {
                           return test.param == Backend::kFolder ? "Folder" : "Postgres";
                         });

// One pass through every operation on both backends: create nested folders, save four types, list,
// read, overwrite, then delete everything in an order that empties the tree.
TEST_P(StoreOperationsTest, FolderAndDocumentLifecycle) {
  const std::string rtf_xml = "<?xml version=\"1.0\"?>\r\n<Document><D>Hi</D></Document>";
  const std::string workbook = "<?xml version=\"1.0\"?>\r\n<Workbook/>\r\n";
  const std::string slides = "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>AAEC</ppt>";

  EXPECT_EQ(caller_.CreateFolder("/", "Reports").answer, "OK");
  EXPECT_EQ(caller_.CreateFolder("/Reports", "2026").answer, "OK");
  EXPECT_EQ(caller_.SaveFile("/Reports", "memo.rtf", 100, rtf_xml).answer, "OK");
  EXPECT_EQ(caller_.SaveFile("/Reports", "budget.xml", 200, workbook).answer, "OK");
  EXPECT_EQ(caller_.SaveFile("/Reports", "deck.ppt", 300, slides).answer, "OK");
  // A capital letter sorts before lowercase in byte order ('Z' is 0x5A, 'b' is 0x62), so Zeta.pdf
  // must be listed ahead of budget.xml.
  EXPECT_EQ(caller_.SaveFile("/Reports", "Zeta.pdf", 400, "%PDF").answer, "OK");

  // Every entry whatever dtype asks for; folders first, then names in byte order.
  const std::string listing =
      "<files><file name=\"2026\" type=\"1\" access=\"7\"/>"
      "<file name=\"Zeta.pdf\" type=\"400\" access=\"7\"/>"
      "<file name=\"budget.xml\" type=\"200\" access=\"7\"/>"
      "<file name=\"deck.ppt\" type=\"300\" access=\"7\"/>"
      "<file name=\"memo.rtf\" type=\"100\" access=\"7\"/></files>";
  // dtype 100 and dtype 0 give the same listing, so dtype does not filter what is returned.
  EXPECT_EQ(GetFilesAs("100", "/Reports").answer, listing);
  EXPECT_EQ(GetFilesAs("0", "/Reports").answer, listing);
  EXPECT_EQ(caller_.GetFiles("/").answer,
            "<files><file name=\"Reports\" type=\"1\" access=\"7\"/></files>");
  // An empty folder lists as an open and a close tag, not as a self-closing element.
  EXPECT_EQ(caller_.GetFiles("/Reports/2026").answer, "<files></files>");

  EXPECT_EQ(caller_.GetContent("/Reports", "memo.rtf").answer, rtf_xml);
  EXPECT_EQ(caller_.GetContent("/Reports", "budget.xml").answer, workbook);
  EXPECT_EQ(caller_.GetContent("/Reports", "deck.ppt").answer, slides);
  // The text on disk equals what was sent, CRLF included, so the folder store writes the bytes
  // without rewriting them.
  if (folder()) {
    EXPECT_EQ(ReadFile(server_.store() / "Reports" / "budget.xml"), workbook);
  }

  // Storing under an existing name replaces text and type.
  EXPECT_EQ(caller_.SaveFile("/Reports", "memo.rtf", 200, "<Workbook/>").answer, "OK");
  // Reading back after the overwrite shows no trace of the earlier, longer text.
  EXPECT_EQ(caller_.GetContent("/Reports", "memo.rtf").answer, "<Workbook/>");
  EXPECT_NE(caller_.GetFiles("/Reports").answer.find("name=\"memo.rtf\" type=\"200\""),
            std::string::npos);

  // Deleting takes a type argument; 1 marks a folder here, the same value that listings use for
  // folders.
  EXPECT_EQ(caller_.Delete("/Reports", "memo.rtf", 200).answer, "OK");
  EXPECT_EQ(caller_.Delete("/Reports", "2026", 1).answer, "OK");
  EXPECT_EQ(caller_.GetFiles("/Reports").answer.find("memo.rtf"), std::string::npos);
  // The deleted subfolder is gone from disk, not just hidden from listings.
  if (folder()) {
    EXPECT_FALSE(fs::exists(server_.store() / "Reports" / "2026"));
  }

  // A folder goes only once it is empty.
  EXPECT_NE(caller_.Delete("/", "Reports", 1).fault.find("not empty"), std::string::npos);
  // Type 0 is accepted for documents stored as 200, 300 and 400, so a delete with type 0 succeeds
  // whatever type the document was saved with.
  for (const char* name : {"budget.xml", "deck.ppt", "Zeta.pdf"}) {
    EXPECT_EQ(caller_.Delete("/Reports", name, 0).answer, "OK");
  }
  EXPECT_EQ(caller_.Delete("/", "Reports", 1).answer, "OK");
  // The root lists as empty again, which shows the earlier refused delete of Reports left nothing
  // half removed.
  EXPECT_EQ(caller_.GetFiles("/").answer, "<files></files>");
}

// Every call is made while the cases array is being built, left to right as braced initialisers
// require, so later cases run after earlier refusals; none of them may change the store.
TEST_P(StoreOperationsTest, RefusedOperationsAreFaults) {
  ASSERT_EQ(caller_.CreateFolder("/", "Reports").answer, "OK");
  ASSERT_EQ(caller_.SaveFile("/", "memo.rtf", 100, "<Document/>").answer, "OK");
  const std::string user = server_.user(), password = server_.password();
  struct Case {
    const char* what;
    SoapReply reply;
    const char* fault;
  };
  // Most faults are matched as substrings; the cases that give a full quoted name also check how
  // the name is quoted.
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
  // A refusal is status 500 with an empty answer; the fault text is printed when the match fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.reply.status, 500);
    EXPECT_EQ(c.reply.answer, "");
    EXPECT_NE(c.reply.fault.find(c.fault), std::string::npos) << c.reply.fault;
  }
  // The two entries made before the cases are unchanged and nothing was added.
  EXPECT_EQ(caller_.GetContent("/", "memo.rtf").answer, "<Document/>");
  EXPECT_EQ(caller_.GetFiles("/").answer,
            "<files><file name=\"Reports\" type=\"1\" access=\"7\"/>"
            "<file name=\"memo.rtf\" type=\"100\" access=\"7\"/></files>");
}

// Each wrong pair is tried on all five operations; the pairs cover a wrong password, an empty
// password, a trailing space, other user names and an empty pair.
TEST_P(StoreOperationsTest, WrongCredentialsAreRefusedForEveryOperation) {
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
    // Captured by name: clang before 16 cannot capture structured bindings.
    const auto call = [&, &wrong_user = user, &wrong_password = password](
                          const char* operation, const char* name, const std::string& content) {
      // Every call sends dir, name, type and both credentials, so a missing-attribute fault cannot
      // take the place of the credential fault the loop expects.
      return caller_.Call(operation,
                          {{"dir", "/"},
                           {"name", name},
                           {"type", "100"},
                           {"username", wrong_user},
                           {"password", wrong_password}},
                          content);
    };
    // Includes a saveFile and a delete on memo.rtf; the checks after the loop show neither took
    // effect.
    for (const SoapReply& reply :
         {call("getFiles", "", ""), call("getContent", "memo.rtf", ""),
          call("saveFile", "memo.rtf", "overwritten"), call("createFolder", "New", ""),
          call("delete", "memo.rtf", "")}) {
      // The fault is compared in full and is the same for a wrong name and a wrong password.
      EXPECT_EQ(reply.status, 500);
      EXPECT_EQ(reply.fault, "Invalid user name or password");
    }
  }
  // Without credentials at all.
  EXPECT_EQ(caller_.Call("getFiles", {{"dir", "/"}}).fault, "Invalid user name or password");
  // The document text is unchanged, so the refused saveFile wrote nothing.
  EXPECT_EQ(caller_.GetContent("/", "memo.rtf").answer, "<Document/>");
  EXPECT_EQ(caller_.GetFiles("/").answer,
            "<files><file name=\"memo.rtf\" type=\"100\" access=\"7\"/></files>");
}

// Folder paths and names are checked before any lookup, for both backends.
TEST_P(StoreOperationsTest, PathsNeverLeaveTheStore) {
  // The users file lies beside the store folder: "../users" would reach it.
  const fs::path users = server_.store().parent_path() / "users";
  // The users file is read first so that any write through a bad path shows up as a changed file
  // at the end.
  const std::string users_before = ReadFile(users);
  ASSERT_EQ(caller_.CreateFolder("/", "a").answer, "OK");

  // Paths must be absolute and must not end in a slash. Doubled slashes, "." and ".." segments,
  // backslashes, and segments named ".tavrel" are all refused; so are an empty path and a bare
  // "a".
  const char* bad_dirs[] = {"/..",        "/../",  "..",       "",           "a",     "/a/",
                            "//",         "/a//b", "/.",       "/./a",       "/a/..", "/a/../..",
                            "/a\\..\\..", "\\",    "/.tavrel", "/a/.tavrel", "/a\\b"};
  for (const char* dir : bad_dirs) {
    SCOPED_TRACE(std::string("dir ") + dir);
    // getFiles must give the exact fault with the path quoted; the other two calls only have to
    // start their fault with the same words.
    EXPECT_EQ(caller_.GetFiles(dir).fault, std::string("Invalid folder path: \"") + dir + "\"");
    EXPECT_NE(caller_.GetContent(dir, "users").fault.find("Invalid folder path"),
              std::string::npos);
    EXPECT_NE(caller_.SaveFile(dir, "users", 100, "owned").fault.find("Invalid folder path"),
              std::string::npos);
  }
  // Names must be a single segment: no slashes or backslashes, not ".", "..", empty, or ".tavrel".
  const char* bad_names[] = {"..",  ".",         "",     "../users", "/users",
                             "a/b", "..\\users", "a\\b", ".tavrel",  "/"};
  for (const char* name : bad_names) {
    SCOPED_TRACE(std::string("name ") + name);
    const std::string fault = std::string("Invalid name: \"") + name + "\"";
    EXPECT_EQ(caller_.GetContent("/", name).fault, fault);
    EXPECT_EQ(caller_.SaveFile("/", name, 100, "owned").fault, fault);
    // CreateFolder and Delete run inside "/a", which exists, so only the name check can refuse
    // them.
    EXPECT_EQ(caller_.CreateFolder("/a", name).fault, fault);
    EXPECT_EQ(caller_.Delete("/a", name, 1).fault, fault);
  }
  // The name limit is 255 bytes: 256 is refused and 255 is stored. substr(0, 13) keeps exactly
  // "Invalid name:".
  EXPECT_EQ(caller_.SaveFile("/", std::string(256, 'n'), 100, "x").fault.substr(0, 13),
            "Invalid name:");
  EXPECT_EQ(caller_.SaveFile("/", std::string(255, 'n'), 100, "x").answer, "OK");

  // No request through a bad path or name reached the users file.
  EXPECT_EQ(ReadFile(users), users_before);
  if (folder()) {
    // Folder "a" survives even though names such as "." and ".." were passed to Delete inside it.
    EXPECT_TRUE(fs::exists(server_.store() / "a"));
  }
  EXPECT_EQ(caller_.GetFiles("/a").answer, "<files></files>");
}

// Valid UTF-8 names are stored and listed unchanged; byte sequences that are not valid UTF-8 are
// refused in names and paths.
TEST_P(StoreOperationsTest, NamesAreUtf8BothWays) {
  ASSERT_EQ(caller_.SaveFile("/", "caf\xC3\xA9 \xE2\x82\xAC.rtf", 100, "x").answer, "OK");
  // The file is written straight into the store folder. Its name fails the UTF-8 check, and the
  // listing below shows it is left out on both backends.
  std::ofstream(server_.store() / "latin\xE9.rtf") << "put in by hand";

  EXPECT_EQ(
      caller_.GetFiles("/").answer,
      "<files><file name=\"caf\xC3\xA9 \xE2\x82\xAC.rtf\" type=\"100\" access=\"7\"/></files>");
  EXPECT_EQ(caller_.GetContent("/", "caf\xC3\xA9 \xE2\x82\xAC.rtf").answer, "x");
  // The name check runs before any lookup, so the fault is the same whether or not the file
  // exists.
  EXPECT_EQ(caller_.GetContent("/", "latin\xE9.rtf").fault, "Invalid name: not UTF-8");
  EXPECT_EQ(caller_.SaveFile("/", "a\xFF", 100, "x").fault, "Invalid name: not UTF-8");
  EXPECT_EQ(caller_.CreateFolder("/", "\xED\xA0\x80").fault, "Invalid name: not UTF-8");
  // Folder paths get the same check and the same wording, under "Invalid folder path".
  EXPECT_EQ(caller_.GetFiles("/a\xC0\xAF..").fault, "Invalid folder path: not UTF-8");
}

// Refused characters include C0 and C1 controls, DEL, and the bidirectional marks and isolates
// that change how a name is shown.
TEST_P(StoreOperationsTest, NamesWithControlCharactersAreRefusedAndNotListed) {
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
    // The fault names the code point in U+XXXX form, so the refused character never appears raw in
    // the reply.
    const std::string why = std::string("control character ") + code + " is not allowed";
    EXPECT_EQ(caller_.SaveFile("/", name, 100, "x").fault, "Invalid name: " + why);
    EXPECT_EQ(caller_.CreateFolder("/", name).fault, "Invalid name: " + why);
    EXPECT_EQ(caller_.GetContent("/", name).fault, "Invalid name: " + why);
    // The same check applies to every segment of a folder path, not just the name argument.
    EXPECT_EQ(caller_.GetFiles("/a/" + name).fault, "Invalid folder path: " + why);
  }
  // Put in by hand, such names are not listed.
  if (!folder()) return;
  // A name with terminal escape sequences written by hand is skipped from the listing rather than
  // failing it; the plain name next to it is still listed.
  std::ofstream(server_.store() / "a" / "\x1b]0;title\x07.rtf") << "x";
  std::ofstream(server_.store() / "a" / "plain \xC3\xA9.rtf") << "x";
  EXPECT_EQ(caller_.GetFiles("/a").answer,
            "<files><file name=\"plain \xC3\xA9.rtf\" type=\"100\" access=\"7\"/></files>");
}

// Each case sends one attribute or the document text with a reference that decodes to U+0000,
// which would otherwise cut the value at that point when it is used.
TEST_P(StoreOperationsTest, DecodedNulIsRefusedEverywhere) {
  ASSERT_EQ(caller_.CreateFolder("/", "Reports").answer, "OK");
  ASSERT_EQ(caller_.SaveFile("/", "victim.rtf", 100, "kept").answer, "OK");
  const std::string user = server_.user(), password = server_.password();
  // "@0@" marks where the NUL goes; the case says how the envelope writes it: "&amp;#0;" puts
  // "&#0;" into the request element, "&#0;" decodes in the envelope itself.
  struct Case {
    const char* what;
    std::string operation;
    std::vector<std::pair<const char*, std::string>> attributes;
    std::string content;
    const char* reference;
    const char* fault;
  };
  // Puts username and password in front of each case's own attributes, so only the cases that list
  // credentials themselves can spoil them.
  const auto with = [&](std::initializer_list<std::pair<const char*, std::string>> own) {
    std::vector<std::pair<const char*, std::string>> all = {{"username", user},
                                                            {"password", password}};
    all.insert(all.end(), own);
    return all;
  };
  // All name and path attributes share these two fault texts; only the user name, password, type
  // and text cases expect something else.
  const char* bad_name = "Invalid name: control character U+0000 is not allowed";
  const char* bad_dir = "Invalid folder path: control character U+0000 is not allowed";
  const Case cases[] = {
      {"save under a cut name", "saveFile",
       with({{"dir", "/"}, {"name", "victim.rtf@0@.bak"}, {"type", "100"}}), "x", "&amp;#0;",
       bad_name},
      {"delete a cut name", "delete", with({{"dir", "/"}, {"name", "victim.rtf@0@.bak"}}), "",
       "&amp;#0;", bad_name},
      {"delete, hex reference", "delete", with({{"dir", "/"}, {"name", "victim.rtf@0@"}}), "",
       "&amp;#x0;", bad_name},
      {"create a cut folder", "createFolder", with({{"dir", "/"}, {"name", "Reports@0@x"}}), "",
       "&amp;#00;", bad_name},
      {"read a cut name", "getContent", with({{"dir", "/"}, {"name", "victim.rtf@0@x"}}), "",
       "&amp;#0;", bad_name},
      {"list a cut path", "getFiles", with({{"dir", "/Reports@0@/../.."}}), "", "&amp;#0;",
       bad_dir},
      {"save into a cut path", "saveFile",
       with({{"dir", "/Reports@0@x"}, {"name", "a.rtf"}, {"type", "100"}}), "x", "&amp;#0;",
       bad_dir},
      {"user name",
       "getFiles",
       {{"dir", "/"}, {"username", user + "@0@x"}, {"password", password}},
       "",
       "&amp;#0;",
       "Invalid user name or password"},
      {"password",
       "getFiles",
       {{"dir", "/"}, {"username", user}, {"password", password + "@0@x"}},
       "",
       "&amp;#0;",
       "Invalid user name or password"},
      {"type", "saveFile", with({{"dir", "/"}, {"name", "t.rtf"}, {"type", "100@0@"}}), "x",
       "&amp;#0;", "Unsupported document type: \"100\\x00\""},
      {"document text", "saveFile", with({{"dir", "/"}, {"name", "victim.rtf"}, {"type", "100"}}),
       "first half@0@second half", "&#0;",
       "Invalid document text: control character U+0000 is not allowed"},
      {"NUL decoded in the envelope", "delete", with({{"dir", "/"}, {"name", "victim.rtf@0@"}}), "",
       "&#0;", "Malformed request: control character U+0000 is not allowed"},
  };
  // The request element is built with pugixml and serialised raw without a declaration. The marker
  // is swapped for the reference afterwards, because pugixml would escape the '&' of a reference
  // set as an attribute value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pugi::xml_document request;
    pugi::xml_node element = request.append_child(c.operation.c_str());
    for (const auto& [name, value] : c.attributes) {
      element.append_attribute(name).set_value(value.c_str());
    }
    std::ostringstream out;
    request.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    std::string body = testing::Envelope(out.str(), c.content);
    // Replaces every marker; "at" is assigned in the loop condition.
    for (std::size_t at; (at = body.find("@0@")) != std::string::npos;) {
      body.replace(at, 3, c.reference);
    }
    // The body is posted unchanged, bypassing the caller's own request building.
    const SoapReply reply = testing::PostEnvelope(caller_.client(), body);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.fault, c.fault);
  }
  // An envelope attribute decoding to U+0000 would otherwise compare as its first part.
  std::string body = testing::Envelope(testing::RequestElement(
      "getFiles", {{"dir", "/"}, {"username", user}, {"password", password}}));
  // "urn:xmladmin-request" is 20 characters, so only the URI itself is replaced, by the same URI
  // followed by a NUL reference and "x".
  body.replace(body.find("urn:xmladmin-request"), 20, "urn:xmladmin-request&#0;x");
  EXPECT_EQ(testing::PostEnvelope(caller_.client(), body).fault,
            "Malformed SOAP request: control character U+0000 is not allowed");

  // Nothing was stored, deleted or created.
  EXPECT_EQ(caller_.GetFiles("/").answer,
            "<files><file name=\"Reports\" type=\"1\" access=\"7\"/>"
            "<file name=\"victim.rtf\" type=\"100\" access=\"7\"/></files>");
  EXPECT_EQ(caller_.GetFiles("/Reports").answer, "<files></files>");
  EXPECT_EQ(caller_.GetContent("/", "victim.rtf").answer, "kept");
}

// /healthz answers 200 while the database answers, and 503 once it is gone.
TEST(StoreHealthTest, HealthNeedsADatabaseRoundTrip) {
  const std::string uri = SharedCluster().NewDatabase();
  ScratchServer server({.database_uri = uri});
  httplib::Client client(server.base_url());
  const auto healthy = client.Get("/healthz");
  ASSERT_TRUE(healthy);
  EXPECT_EQ(healthy->status, 200);
  EXPECT_EQ(healthy->body, "ok\n");

  // The database name sits between "///" and the first '?'; if there is no '?', the substr count
  // is very large and the name runs to the end of the URI.
  const std::size_t name = uri.find("///") + 3;
  // WITH (FORCE) ends the server's open sessions so the drop cannot be blocked by them.
  SharedCluster().Query("DROP DATABASE " + uri.substr(name, uri.find('?') - name) +
                        " WITH (FORCE)");
  const auto gone = client.Get("/healthz");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 503);
  // The reply starts with this fixed prefix; the database error follows, so only the start is
  // compared.
  EXPECT_EQ(gone->body.find("unavailable: the database does not answer: "), 0u) << gone->body;
}

TEST_P(StoreOperationsTest, LargeDocumentsRoundTripExactly) {
  // Three chunks and a bit, every printable byte value.
  std::string text;
  // (3 << 20) + 7 is 3,145,735 bytes; i % 95 cycles through the printable ASCII values 32 to 126.
  for (std::size_t i = 0; text.size() < (std::size_t{3} << 20) + 7; ++i) {
    text += static_cast<char>(' ' + i % 95);
  }
  // '<' and '&' become '.', so the text needs no escaping and compares byte for byte after the
  // round trip.
  for (char& c : text) c = (c == '<' || c == '&') ? '.' : c;
  ASSERT_EQ(caller_.SaveFile("/", "big.xml", 200, text).answer, "OK");
  EXPECT_EQ(caller_.GetContent("/", "big.xml").answer, text);
  // Overwriting with a short text must not leave any tail of the large one behind.
  ASSERT_EQ(caller_.SaveFile("/", "big.xml", 200, "small").answer, "OK");
  EXPECT_EQ(caller_.GetContent("/", "big.xml").answer, "small");
}

}  // namespace
}  // namespace tavrel
