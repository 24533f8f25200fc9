// An instance killed outright (SIGKILL) in the middle of replacing a document: the other
// instances on the same database keep serving the old document, and nothing of the new one
// is left in the database.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "raw_connection.h"
#include "scratch_cluster.h"
#include "server/pg_repository.h"
#include "server_process.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::RawConnection;
using testing::ServerProcess;
using testing::SharedCluster;
using testing::SoapCaller;
using Clock = std::chrono::steady_clock;

constexpr char kUser[] = "tester";
constexpr char kPassword[] = "secret";
constexpr char kKilledName[] = "tavrel_killed";

// Text that changes every few bytes and holds line ends, so a shifted or mixed copy shows.
std::string Document(std::size_t size, char seed) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; text.size() < size; ++i) {
    text += static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
    if (i % 61 == 60) text += "\r\n";
  }
  text.resize(size);
  return text;
}

std::string HttpRequest(const std::string& envelope) {
  return "POST /servlet/XMLSOAPRouter HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: text/xml; charset=utf-8\r\n"
         "SOAPAction: \"urn:xmladmin-request#sendRequest\"\r\n"
         "Content-Length: " +
         std::to_string(envelope.size()) + "\r\n\r\n" + envelope;
}

// Polls the query (a count) on the database of uri until it gives want, for at most limit.
bool Await(const std::string& uri, const std::string& count_query, const std::string& want,
           std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (SharedCluster().Query(count_query, uri) == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

enum class KillWhen { kBodyArriving, kWritingToDatabase };

class KilledInstanceTest : public ::testing::TestWithParam<KillWhen> {};

TEST_P(KilledInstanceTest, LeavesTheOldDocumentWholeAndNoRowsOfTheNewOne) {
  const std::string uri = SharedCluster().NewDatabase();
  AddDatabaseUser(uri, kUser, kPassword, HashStrength::kMinimal);
  // The instance to kill names its sessions, so the test can see them in pg_stat_activity.
  ServerProcess killed({"--database", uri + "&application_name=" + kKilledName});
  ServerProcess survivor({"--database", uri});
  SoapCaller through_survivor(survivor.base_url(), kUser, kPassword);

  const std::string old_text = Document((3 << 19) + 17, 'o');  // two chunks
  ASSERT_EQ(through_survivor.SaveFile("/", "report.xml", 100, old_text).answer, "OK");

  const std::string new_text = Document(std::size_t{24} << 20, 'n');
  const std::string request =
      HttpRequest(testing::Envelope(testing::RequestElement("saveFile", {{"dir", "/"},
                                                                         {"name", "report.xml"},
                                                                         {"type", "200"},
                                                                         {"username", kUser},
                                                                         {"password", kPassword}}),
                                    new_text));
  RawConnection upload(killed.port());
  ASSERT_TRUE(upload.connected());
  const std::string sessions_of_killed =
      std::string("SELECT count(*) FROM pg_stat_activity WHERE application_name = '") +
      kKilledName + "'";
  if (GetParam() == KillWhen::kBodyArriving) {
    // Half the body: the socket buffers hold far less, so most of it has been read when send
    // returns.
    ASSERT_TRUE(upload.Send(std::string_view(request).substr(0, request.size() / 2)));
    killed.Kill();
  } else {
    auto sent = std::async(std::launch::async, [&] { return upload.Send(request); });
    // Killed while its transaction is writing the chunks of the new version.
    const bool writing = Await(uri,
                               sessions_of_killed +
                                   " AND xact_start IS NOT NULL"
                                   " AND query LIKE 'INSERT INTO tavrel_chunks%'",
                               "1", std::chrono::seconds(60));
    killed.Kill();
    sent.wait();
    ASSERT_TRUE(writing) << "the upload never reached the database";
  }
  // The database ends the sessions of the dead instance, rolling back what they did.
  ASSERT_TRUE(Await(uri, sessions_of_killed, "0", std::chrono::seconds(30)));

  EXPECT_EQ(through_survivor.GetContent("/", "report.xml").answer, old_text);
  EXPECT_NE(through_survivor.GetFiles("/").answer.find("name=\"report.xml\" type=\"100\""),
            std::string::npos);
  EXPECT_EQ(SharedCluster().Query("SELECT count(*) FROM tavrel_entries", uri), "2");
  EXPECT_EQ(SharedCluster().Query("SELECT count(*) FROM tavrel_contents", uri), "1");
  EXPECT_EQ(SharedCluster().Query("SELECT count(*) FROM tavrel_chunks", uri), "2");
  EXPECT_EQ(SharedCluster().Query("SELECT count(*) FROM pg_locks l JOIN pg_database d ON "
                                  "d.oid = l.database WHERE d.datname = current_database()"
                                  " AND l.pid <> pg_backend_pid()",
                                  uri),
            "0");
  // Nothing holds the name: the next save goes through.
  ASSERT_EQ(through_survivor.SaveFile("/", "report.xml", 300, "<after/>").answer, "OK");
  EXPECT_EQ(through_survivor.GetContent("/", "report.xml").answer, "<after/>");
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledInstanceTest,
                         ::testing::Values(KillWhen::kBodyArriving, KillWhen::kWritingToDatabase),
                         [](const auto& info) {
                           return info.param == KillWhen::kBodyArriving ? "WhileTheBodyArrives"
                                                                        : "WhileWritingRows";
                         });

}  // namespace
}  // namespace tavrel
