// Several server instances on one PostgreSQL database, the database going away and coming
// back, and moving a folder store into a database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "harness/scratch_server.h"
#include "scratch_cluster.h"
#include "server/demo_store.h"
#include "server/pg_repository.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::SharedCluster;
using testing::SoapCaller;
namespace fs = std::filesystem;

// Each test gets a new database from the shared cluster and three server instances pointed at it,
// so a change made through one instance can be read through another.
class SharedDatabaseTest : public ::testing::Test {
 protected:
  SharedDatabaseTest() {
    for (int i = 0; i < 3; ++i) {
      instances_.push_back(
          std::make_unique<ScratchServer>(ScratchServerOptions{.database_uri = uri_}));
    }
  }
  // Returns the count as the query's text, for example "1". The table name is concatenated into
  // the SQL as given.
  std::string Count(const std::string& table) {
    return SharedCluster().Query("SELECT count(*) FROM " + table, uri_);
  }

  std::string uri_ = SharedCluster().NewDatabase();
  std::vector<std::unique_ptr<ScratchServer>> instances_;
};

TEST_F(SharedDatabaseTest, ParallelSavesOfOneNameLeaveOneWholeDocument) {
  // Each version spans two chunks, so a mixture of two saves would show.
  auto version = [](int i) {
    // For example, i = 3 gives "<v3>" followed by 1048606 'd' characters and then "</v3>". Length
    // and letter differ for each i, so two versions can never be mistaken for each other.
    return "<v" + std::to_string(i) + ">" +
           std::string((1 << 20) + 10 * i, static_cast<char>('a' + i % 26)) + "</v" +
           std::to_string(i) + ">";
  };
  std::vector<std::future<std::string>> saves;
  saves.reserve(50);
  for (int i = 0; i < 50; ++i) {
    saves.push_back(std::async(std::launch::async, [&, i] {
      // Saves go round the three instances by i % 3, and the types cycle through 100, 200, 300 and
      // 400.
      SoapCaller caller(*instances_[static_cast<std::size_t>(i % 3)]);
      // The saves queue on one row lock: the last waits for all the others.
      caller.client().set_read_timeout(std::chrono::seconds(120));
      const testing::SoapReply reply =
          caller.SaveFile("/", "shared.xml", 100 * (1 + i % 4), version(i));
      return reply.answer + reply.fault + " (HTTP " + std::to_string(reply.status) + ")";
    }));
  }
  // Every save must succeed; none may lose out with a fault.
  for (auto& save : saves) EXPECT_EQ(save.get(), "OK (HTTP 200)");

  std::set<std::string> seen;
  for (const auto& instance : instances_) {
    seen.insert(SoapCaller(*instance).GetContent("/", "shared.xml").answer);
  }
  // All three instances must read the same text.
  ASSERT_EQ(seen.size(), 1u);
  const std::string& text = *seen.begin();
  // atoi skips "<v" and reads digits up to '>': "<v37>..." gives 37. That version's type is then
  // 100 * (1 + 37 % 4) = 200.
  const int winner = std::atoi(text.c_str() + 2);
  EXPECT_EQ(text, version(winner));
  EXPECT_NE(SoapCaller(*instances_[0])
                .GetFiles("/")
                .answer.find("type=\"" + std::to_string(100 * (1 + winner % 4)) + "\""),
            std::string::npos);
  // No leftovers of the losing saves.
  EXPECT_EQ(Count("tavrel_contents"), "1");
  // Exactly one version's data is left: one content row and its two chunks.
  EXPECT_EQ(Count("tavrel_chunks"), "2");
  EXPECT_EQ(Count("tavrel_entries"), "2");
}

TEST_F(SharedDatabaseTest, ChangesThroughOneInstanceShowInTheOthersAtOnce) {
  SoapCaller a(*instances_[0]), b(*instances_[1]), c(*instances_[2]);
  // Every reply is checked for its exact fault text. A stale view in any instance would show up as
  // a wrong answer at the next step.
  ASSERT_EQ(a.CreateFolder("/", "Team").answer, "OK");
  EXPECT_EQ(b.CreateFolder("/", "Team").fault, "An entry of that name already exists: \"Team\"");
  ASSERT_EQ(b.SaveFile("/Team", "memo.rtf", 100, "<Document/>").answer, "OK");
  EXPECT_EQ(c.Delete("/", "Team", 1).fault, "Folder is not empty: \"Team\"");
  EXPECT_EQ(c.GetContent("/Team", "memo.rtf").answer, "<Document/>");
  ASSERT_EQ(c.Delete("/Team", "memo.rtf", 100).answer, "OK");
  ASSERT_EQ(c.Delete("/", "Team", 1).answer, "OK");
  EXPECT_EQ(a.GetFiles("/").answer, "<files></files>");
  EXPECT_EQ(b.GetFiles("/Team").fault, "Folder not found: \"/Team\"");
  EXPECT_EQ(a.SaveFile("/Team", "memo.rtf", 100, "x").fault, "Folder not found: \"/Team\"");

  // A user added to the database can log in everywhere at once.
  AddDatabaseUser(uri_, "carol", "carol's secret", HashStrength::kMinimal);
  // The new user is passed as explicit credentials through Call, because SoapCaller defaults to
  // the scratch user.
  for (const auto& instance : instances_) {
    EXPECT_EQ(
        SoapCaller(*instance)
            .Call("getFiles", {{"dir", "/"}, {"username", "carol"}, {"password", "carol's secret"}})
            .answer,
        "<files></files>");
  }
}

TEST_F(SharedDatabaseTest, OperatorCommandsChangeListAndRemoveDatabaseUsers) {
  AddDatabaseUser(uri_, "dave", "first", HashStrength::kMinimal);
  AddDatabaseUser(uri_, "erin", "erin's", HashStrength::kMinimal);
  ChangeDatabaseUserPassword(uri_, "dave", "second", HashStrength::kMinimal);
  // Changing or deleting a user who does not exist throws std::runtime_error.
  EXPECT_THROW(ChangeDatabaseUserPassword(uri_, "frank", "x", HashStrength::kMinimal),
               std::runtime_error);
  // A refused login leaves answer empty, because the reply carries a fault instead.
  const auto login = [&](const char* user, const char* password) {
    return SoapCaller(*instances_[0])
        .Call("getFiles", {{"dir", "/"}, {"username", user}, {"password", password}})
        .answer;
  };
  EXPECT_EQ(login("dave", "first"), "");
  EXPECT_EQ(login("dave", "second"), "<files></files>");
  DeleteDatabaseUser(uri_, "dave");
  EXPECT_THROW(DeleteDatabaseUser(uri_, "dave"), std::runtime_error);
  // (tester: the scratch servers' own user)
  EXPECT_EQ(DatabaseUserNames(uri_), (std::vector<std::string>{"erin", "tester"}));
  EXPECT_EQ(login("dave", "second"), "");
}

TEST_F(SharedDatabaseTest, ALostDatabaseIsAFaultWithTheReasonUntilItIsBack) {
  SoapCaller caller(*instances_[0]);
  ASSERT_EQ(caller.SaveFile("/", "kept.rtf", 100, "<Document/>").answer, "OK");
  SharedCluster().Stop();
  // The save is made while the cluster is stopped, and the cluster is restarted before the checks,
  // so later tests also find it running.
  const testing::SoapReply refused = caller.SaveFile("/", "kept.rtf", 100, "<Other/>");
  SharedCluster().Start();
  EXPECT_EQ(refused.status, 500);
  // rfind(prefix, 0) == 0 checks that the fault starts with the prefix. The fault must also not
  // contain "/tmp".
  EXPECT_EQ(refused.fault.rfind("The database connection was lost: ", 0), 0u) << refused.fault;
  EXPECT_EQ(refused.fault.find("/tmp"), std::string::npos) << refused.fault;
  // The instance reconnects by itself, and the refused save left nothing behind.
  EXPECT_EQ(caller.GetContent("/", "kept.rtf").answer, "<Document/>");
  EXPECT_EQ(Count("tavrel_contents"), "1");
}

// The server's statement and lock timeouts for one case, and the exact fault text the refused save
// must return.
struct TimeoutCase {
  const char* name;
  std::chrono::milliseconds statement;
  std::chrono::milliseconds lock;
  const char* fault;
};

class DatabaseTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(DatabaseTimeoutTest, AStatementStuckOnALockFailsTheCallAndFreesTheConnection) {
  const std::string uri = SharedCluster().NewDatabase();
  // One connection: the call after the fault must run on the very same one.
  ScratchServer server({.database_uri = uri + "&application_name=tavrel_timeouts",
                        .database_connections = 1,
                        .database_statement_timeout = GetParam().statement,
                        .database_lock_timeout = GetParam().lock});
  SoapCaller caller(server);
  caller.client().set_read_timeout(std::chrono::seconds(60));
  ASSERT_EQ(caller.SaveFile("/", "held.rtf", 100, "<Old/>").answer, "OK");
  const std::string backend_query =
      "SELECT string_agg(pid::text, ',') FROM pg_stat_activity "
      "WHERE application_name = 'tavrel_timeouts'";
  // The user was added over a connection of its own, which may take a moment to go.
  std::string backend;
  // Polls every 10 ms, for up to about 10 s, until exactly one backend pid is listed (no comma).
  for (int i = 0; i < 1000 && (backend.empty() || backend.find(',') != std::string::npos); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    backend = SharedCluster().Query(backend_query, uri);
  }
  ASSERT_EQ(backend.find(','), std::string::npos) << backend;
  ASSERT_NE(backend, "");

  const auto holder = PgConnect(uri);
  holder->Exec("BEGIN");
  // An open transaction holds a row lock on the document, so the server's save must wait.
  // Depending on the case, the 300 ms lock or statement timeout ends the wait first. A lock
  // timeout of 0 turns that limit off in PostgreSQL.
  holder->Exec("SELECT 1 FROM tavrel_entries WHERE name = 'held.rtf' FOR UPDATE");
  const testing::SoapReply refused = caller.SaveFile("/", "held.rtf", 200, "<New/>");
  holder->Exec("ROLLBACK");
  EXPECT_EQ(refused.status, 500);
  EXPECT_EQ(refused.fault, GetParam().fault);

  // The same single pid shows that the connection was kept and reused, not dropped and opened
  // again.
  EXPECT_EQ(SharedCluster().Query(backend_query, uri), backend);
  EXPECT_EQ(caller.GetContent("/", "held.rtf").answer, "<Old/>");
  // One content row and one chunk: the refused save wrote nothing.
  EXPECT_EQ(SharedCluster().Query("SELECT count(*) FROM tavrel_contents", uri), "1");
  EXPECT_EQ(SharedCluster().Query("SELECT count(*) FROM tavrel_chunks", uri), "1");
  ASSERT_EQ(caller.SaveFile("/", "held.rtf", 200, "<New/>").answer, "OK");
  EXPECT_EQ(caller.GetContent("/", "held.rtf").answer, "<New/>");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, DatabaseTimeoutTest,
    ::testing::Values(
        TimeoutCase{"LockTimeout", std::chrono::seconds(60), std::chrono::milliseconds(300),
                    "The database did not finish in time: canceling statement due to lock "
                    "timeout"},
        TimeoutCase{"StatementTimeout", std::chrono::milliseconds(300), std::chrono::seconds(0),
                    "The database did not finish in time: canceling statement due to statement "
                    "timeout"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ImportTest, AFolderStoreMovesIntoADatabase) {
  ScratchServer from({.demo_content = true});
  const std::string uri = SharedCluster().NewDatabase();
  // Runs the server binary's import command twice through the shell, with the database URI in
  // single quotes. Each run must exit with 0.
  const std::string command = std::string(TAVREL_SERVER_BINARY) + " import --store " +
                              from.store().string() + " --database '" + uri + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Importing again replaces the documents and keeps the folders.
  ASSERT_EQ(std::system(command.c_str()), 0);

  ScratchServer to({.database_uri = uri});
  SoapCaller source(from), target(to);
  // Each demo folder's listing must be non-empty and must match between the folder store and the
  // database store. Two documents are then compared by content.
  for (const char* dir : {"/", "/Reports", "/Reports/2026", "/Shared"}) {
    SCOPED_TRACE(dir);
    const std::string listing = source.GetFiles(dir).answer;
    EXPECT_NE(listing, "");
    EXPECT_EQ(target.GetFiles(dir).answer, listing);
  }
  EXPECT_EQ(target.GetContent("/Shared", "Binary sample.ppt").answer,
            source.GetContent("/Shared", "Binary sample.ppt").answer);
  EXPECT_EQ(target.GetContent("/", "Welcome.rtf").answer,
            source.GetContent("/", "Welcome.rtf").answer);
}

}  // namespace
}  // namespace tavrel
