// What operators watch: /healthz, /metrics read with Prometheus's own parser, and the access log.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

#include "harness/scratch_server.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using testing::SoapReply;

// Collects the server's log lines.
class LogLines {
 public:
  // The sink captures this. In the tests the LogLines object is declared before the ScratchServer
  // that holds the sink, so it outlives the server.
  LogSink sink() {
    return [this](std::string_view line) {
      // The lock keeps the sink from appending while StartingWith reads lines_.
      const std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
  }
  std::vector<std::string> StartingWith(std::string_view prefix) {
    const std::lock_guard lock(mutex_);
    // StartingWith returns copies made under the lock, so callers can use them while logging goes
    // on.
    std::vector<std::string> found;
    for (const std::string& line : lines_) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// EXPECT instead of ASSERT, because the helper must return a value. With no reply it returns "",
// and the comparison of deltas then fails visibly.
std::string Scrape(httplib::Client& client) {
  const auto reply = client.Get("/metrics");
  EXPECT_TRUE(reply);
  if (!reply) return {};
  EXPECT_EQ(reply->status, 200);
  // This is the content type of Prometheus's text exposition format, version 0.0.4.
  EXPECT_EQ(reply->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  return reply->body;
}

// The output of metric_deltas.py for two scrapes.
std::string Deltas(const std::string& before, const std::string& after) {
  const fs::path folder = fs::temp_directory_path();
  const fs::path first = folder / ("tavrel-metrics-before-" + std::to_string(::getpid()));
  const fs::path second = folder / ("tavrel-metrics-after-" + std::to_string(::getpid()));
  // Each temporary ofstream is flushed and closed at the end of its statement, before the script
  // opens the file.
  std::ofstream(first) << before;
  std::ofstream(second) << after;
  // Debian's interpreter: python3-prometheus-client installs the parser for it.
  const std::string command = std::string("/usr/bin/python3 ") + METRIC_DELTAS_SCRIPT + " " +
                              first.string() + " " + second.string();
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // fread returns 0 at end of output or on error, which ends the loop.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, got);
    }
    // pclose gives the script's exit status. On failure the output gathered so far is shown.
    EXPECT_EQ(::pclose(pipe), 0) << output;
  }
  fs::remove(first);
  fs::remove(second);
  return output;
}

TEST(MetricsTest, CountersMoveByExactlyTheCallsMade) {
  LogLines log;
  // user_free_failures is set to 1 << 30 so the per-user limit cannot be the one that delays the
  // third failed login below. That delay comes from free_failures = 1.
  ScratchServer server(
      {.login_limits = {.free_failures = 1, .user_free_failures = 1 << 30}, .log = log.sink()});
  httplib::Client client(server.base_url());
  // Every body sent and received is added here, so the byte totals can be checked to the exact
  // byte.
  std::uint64_t bytes_in = 0, bytes_out = 0;
  const auto call = [&](const std::string& operation, testing::Attributes attributes,
                        const std::string& content = "") {
    const std::string body =
        testing::Envelope(testing::RequestElement(operation, attributes), content);
    SoapReply reply = testing::PostEnvelope(client, body);
    bytes_in += body.size();
    bytes_out += reply.body.size();
    return reply;
  };
  const std::string& user = server.user();
  const std::string& password = server.password();
  const std::string big(100 * 1024, 'b');  // over 64 KiB: parsed as a large call

  const std::string before = Scrape(client);
  EXPECT_EQ(call("getFiles", {{"dir", "/"}, {"username", user}, {"password", password}}).answer,
            "<files></files>");
  EXPECT_EQ(call("saveFile",
                 {{"dir", "/"},
                  {"name", "big.rtf"},
                  {"type", "100"},
                  {"username", user},
                  {"password", password}},
                 big)
                .answer,
            "OK");
  EXPECT_EQ(call("getContent",
                 {{"dir", "/"}, {"name", "big.rtf"}, {"username", user}, {"password", password}})
                .answer,
            big);
  EXPECT_EQ(call("getContent",
                 {{"dir", "/"}, {"name", "nope.rtf"}, {"username", user}, {"password", password}})
                .fault,
            "Document not found: \"nope.rtf\"");
  {
    // This body is not a SOAP envelope. It is counted under operation "other" with outcome
    // "malformed" and an empty user, and its bytes still count.
    const std::string body = "<Envelope";
    const SoapReply reply = testing::PostEnvelope(client, body);
    bytes_in += body.size();
    bytes_out += reply.body.size();
    EXPECT_EQ(reply.status, 500);
  }
  // The quote and the ESC byte in the user name check the access log's escaping, which is expected
  // as \x22 and \x1B.
  EXPECT_EQ(
      call("getFiles", {{"dir", "/"}, {"username", "ev\"il\x1b"}, {"password", "guess-1"}}).fault,
      "Invalid user name or password");
  EXPECT_EQ(call("getFiles", {{"dir", "/"}, {"username", user}, {"password", "guess-2"}}).fault,
            "Invalid user name or password");
  EXPECT_EQ(call("getFiles", {{"dir", "/"}, {"username", user}, {"password", "guess-3"}}).fault,
            "Too many failed logins; try again in 1 s");
  {
    // A disk that takes no more: the store fails, and says so.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring
    // the signal makes the write fail with an error instead.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    // 1024 bytes is below the 8 KiB document, so the save must fail. The limit covers the whole
    // test process, so it is restored before Deltas writes its files.
    lowered.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
    const SoapReply reply = call("saveFile",
                                 {{"dir", "/"},
                                  {"name", "full.rtf"},
                                  {"type", "100"},
                                  {"username", user},
                                  {"password", password}},
                                 std::string(8 * 1024, 'f'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(reply.fault.find("Could not store \"full.rtf\""), 0u) << reply.fault;
  }
  const std::string after = Scrape(client);

  // The histogram's count is 1 because the 100 KiB saveFile is the only request over 64 KiB.
  // getFiles has 4 calls: one ok, two failed logins and one delayed.
  std::string expected =
      "type tavrel_failed_logins counter\n"
      "type tavrel_logins_delayed counter\n"
      "type tavrel_open_connections gauge\n"
      "type tavrel_parse_budget_wait_seconds histogram\n"
      "type tavrel_reply_bytes counter\n"
      "type tavrel_request_bytes counter\n"
      "type tavrel_request_duration_seconds histogram\n"
      "type tavrel_requests counter\n"
      "type tavrel_store_errors counter\n"
      "gauge tavrel_open_connections{} >= 1\n"  // this scrape's own connection, at least
      "tavrel_failed_logins_total{} 2\n"
      "tavrel_logins_delayed_total{} 1\n"
      "tavrel_parse_budget_wait_seconds_bucket{le=\"+Inf\"} 1\n"
      "tavrel_parse_budget_wait_seconds_count{} 1\n";
  expected += "tavrel_reply_bytes_total{} " + std::to_string(bytes_out) + "\n";
  expected += "tavrel_request_bytes_total{} " + std::to_string(bytes_in) + "\n";
  expected +=
      "tavrel_request_duration_seconds_bucket{le=\"+Inf\",operation=\"getContent\"} 2\n"
      "tavrel_request_duration_seconds_bucket{le=\"+Inf\",operation=\"getFiles\"} 4\n"
      "tavrel_request_duration_seconds_bucket{le=\"+Inf\",operation=\"other\"} 1\n"
      "tavrel_request_duration_seconds_bucket{le=\"+Inf\",operation=\"saveFile\"} 2\n"
      "tavrel_request_duration_seconds_count{operation=\"getContent\"} 2\n"
      "tavrel_request_duration_seconds_count{operation=\"getFiles\"} 4\n"
      "tavrel_request_duration_seconds_count{operation=\"other\"} 1\n"
      "tavrel_request_duration_seconds_count{operation=\"saveFile\"} 2\n"
      "tavrel_requests_total{operation=\"getContent\",outcome=\"ok\"} 1\n"
      "tavrel_requests_total{operation=\"getContent\",outcome=\"refused\"} 1\n"
      "tavrel_requests_total{operation=\"getFiles\",outcome=\"login_delayed\"} 1\n"
      "tavrel_requests_total{operation=\"getFiles\",outcome=\"login_failed\"} 2\n"
      "tavrel_requests_total{operation=\"getFiles\",outcome=\"ok\"} 1\n"
      "tavrel_requests_total{operation=\"other\",outcome=\"malformed\"} 1\n"
      "tavrel_requests_total{operation=\"saveFile\",outcome=\"error\"} 1\n"
      "tavrel_requests_total{operation=\"saveFile\",outcome=\"ok\"} 1\n"
      "tavrel_store_errors_total{} 1\n";
  // The expected lines list only what the script prints: the metric types, then each series that
  // moved, with its change between the two scrapes.
  EXPECT_EQ(Deltas(before, after), expected);

  // One access line per call, names escaped, never a password or document text.
  const std::vector<std::string> lines = log.StartingWith("access ");
  // Nine calls were made between the scrapes: four getFiles, two saveFile, two getContent and one
  // malformed body.
  ASSERT_EQ(lines.size(), 9u);
  const auto has = [&](std::string_view part) {
    for (const std::string& line : lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(" client=127.0.0.1 user=\"tester\" operation=getFiles outcome=ok duration_ms="));
  EXPECT_TRUE(has(" user=\"ev\\x22il\\x1B\" operation=getFiles outcome=login_failed "));
  EXPECT_TRUE(has(" operation=saveFile outcome=error "));
  EXPECT_TRUE(has(" user=\"\" operation=other outcome=malformed "));
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // Each line must begin with its time field.
    EXPECT_EQ(line.find("access time=20"), 0u);
    // The strings sent as passwords and the bytes of the big document must not appear in any line.
    EXPECT_EQ(line.find("secret"), std::string::npos);
    EXPECT_EQ(line.find("guess"), std::string::npos);
    EXPECT_EQ(line.find("bbbb"), std::string::npos);
  }
}

TEST(MetricsTest, HealthAnswersWhileTheStoreDoesAndMetricsCanBeOff) {
  // With metrics off, /metrics answers 404 while /healthz still serves. A POST to /healthz is
  // refused with 405 and an Allow header naming GET.
  ScratchServer server({.metrics = false});
  httplib::Client client(server.base_url());
  const auto healthy = client.Get("/healthz");
  ASSERT_TRUE(healthy);
  EXPECT_EQ(healthy->status, 200);
  EXPECT_EQ(healthy->body, "ok\n");
  const auto metrics = client.Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 404);
  const auto posted = client.Post("/healthz", "x", "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);
  EXPECT_EQ(posted->get_header_value("Allow"), "GET");

  // Removing the store folder turns /healthz into a 503 whose body gives the reason.
  fs::remove_all(server.store());
  const auto gone = client.Get("/healthz");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 503);
  EXPECT_EQ(gone->body, "unavailable: the store folder was removed\n");
}

}  // namespace
}  // namespace tavrel
