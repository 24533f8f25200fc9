// What operators watch: counters of the calls and their outcomes, written in the Prometheus
// text exposition format, and the access log line of one call.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace tavrel {

// How a call ended; the label values of tavrel_requests_total.
enum class CallOutcome {
  kOk,            // answered
  kRefused,       // a fault: missing entry, bad name, clash, ...
  kMalformed,     // a Client fault or a body over the size limit
  kLoginFailed,   // wrong user name or password
  kLoginDelayed,  // told to wait after too many failed logins
  kBusy,          // too many password checks waiting
  kError,         // the server or its store failed
};

// "ok", "refused", "malformed", "login_failed", "login_delayed", "busy", "error".
std::string_view OutcomeName(CallOutcome outcome);

// The label value for an operation name from a client: one of the five, else "other".
std::string_view OperationLabel(std::string_view operation);

// One finished call, for the counters and the access log.
struct CallRecord {
  std::string_view operation = "other";  // an OperationLabel
  std::string user;                      // as sent, empty when none could be read
  CallOutcome outcome = CallOutcome::kMalformed;
  std::chrono::steady_clock::duration duration{};
  std::uint64_t bytes_in = 0;   // request body
  std::uint64_t bytes_out = 0;  // reply body
};

// "access time=... client=... user=\"...\" operation=... outcome=... duration_ms=...
// bytes_in=N bytes_out=N": the user name escaped like every logged name, never a password or
// document text.
std::string AccessLogLine(const CallRecord& call, std::string_view client,
                          std::chrono::system_clock::time_point end);

// Safe to use from several threads at once.
class ServerMetrics {
 public:
  ServerMetrics();
  void CountCall(const CallRecord& call);
  // A read or write of the store that failed (disk or database).
  void CountStoreError();
  // Time a large call waited for its share of the parse budget.
  void ObserveBudgetWait(std::chrono::steady_clock::duration waited);
  // Every metric in the text exposition format (version 0.0.4).
  std::string Exposition(std::size_t open_connections) const;

 private:
  struct Histogram {
    std::array<std::uint64_t, 16> buckets{};  // cumulative counts are made when written
    double sum = 0;
    std::uint64_t count = 0;
    void Observe(double seconds);
  };
  mutable std::mutex mutex_;
  std::map<std::pair<std::string_view, std::string_view>, std::uint64_t> requests_;
  std::map<std::string_view, Histogram> durations_;
  std::uint64_t request_bytes_ = 0;
  std::uint64_t reply_bytes_ = 0;
  std::uint64_t failed_logins_ = 0;
  std::uint64_t delayed_logins_ = 0;
  std::uint64_t store_errors_ = 0;
  Histogram budget_wait_;
};

}  // namespace tavrel
