/*
 * Keeps call counters and latency histograms under one mutex and writes them in the Prometheus
 * text format, and formats the access log line of a call. CountCall, CountStoreError and
 * ObserveBudgetWait add to the shared state, and Exposition reads it under the same lock. Map keys
 * are string_views into kOperations and literals from OutcomeName, so each key stays valid for the
 * program's life.
 */
#include "server/server_metrics.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "server/server_log.h"

namespace tavrel {

namespace {

// "other" collects every operation name not listed here.
constexpr std::string_view kOperations[] = {"getFiles",   "delete",   "createFolder",
                                            "getContent", "saveFile", "other"};
constexpr CallOutcome kOutcomes[] = {CallOutcome::kOk,           CallOutcome::kRefused,
                                     CallOutcome::kMalformed,    CallOutcome::kLoginFailed,
                                     CallOutcome::kLoginDelayed, CallOutcome::kBusy,
                                     CallOutcome::kError};
// Upper bounds of the histogram buckets in seconds; the last bucket is +Inf.
constexpr double kBounds[] = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                              0.5,   1,      2.5,   5,    10,    30,   60};
// Each label must match kBounds at the same index; it is written as text so that the le label
// reads exactly as listed.
constexpr const char* kBoundLabels[] = {"0.001", "0.0025", "0.005", "0.01", "0.025",
                                        "0.05",  "0.1",    "0.25",  "0.5",  "1",
                                        "2.5",   "5",      "10",    "30",   "60"};

std::string Number(double value) {
  char text[32];
  // to_chars gives the shortest text that reads back as the same double, so 0.25 prints as "0.25".
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void Head(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

void Sample(std::string& out, const std::string& name, std::uint64_t value) {
  out += name + ' ' + std::to_string(value) + '\n';
}

// A metric of one unlabelled sample: its head, then its value.
void Single(std::string& out, const char* name, const char* type, const char* help,
            std::uint64_t value) {
  Head(out, name, type, help);
  Sample(out, name, value);
}

}  // namespace

std::string_view OutcomeName(CallOutcome outcome) {
  switch (outcome) {
    case CallOutcome::kOk:
      return "ok";
    case CallOutcome::kRefused:
      return "refused";
    case CallOutcome::kMalformed:
      return "malformed";
    case CallOutcome::kLoginFailed:
      return "login_failed";
    case CallOutcome::kLoginDelayed:
      return "login_delayed";
    case CallOutcome::kBusy:
      return "busy";
    case CallOutcome::kError:
      // kError leaves the switch for the last return, which also covers any value outside the
      // enum.
      break;
  }
  return "error";
}

// Returns a view into kOperations rather than into the caller's text, so the result can be kept as
// a map key after operation is gone; "Getfiles" gives "other".
std::string_view OperationLabel(std::string_view operation) {
  for (const std::string_view known : kOperations) {
    if (operation == known) return known;
  }
  return "other";
}

std::string AccessLogLine(const CallRecord& call, std::string_view client,
                          std::chrono::system_clock::time_point end) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(end);
  // Only the milliseconds within the second: an end 12345 ms after the epoch gives 345.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(end.time_since_epoch()).count() % 1000;
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char time[96];
  std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis));
  std::string user;
  for (const char c : Printable(call.user)) {
    // Printable has already written backslashes as \x5C, so after the quote is replaced no
    // character can end the quoted field early.
    user += c == '"' ? std::string("\\x22") : std::string(1, c);
  }
  char duration[32];
  // Milliseconds with three decimals, so a 1.5 ms call prints 1.500.
  std::snprintf(duration, sizeof duration, "%.3f", Seconds(call.duration) * 1000);
  return std::string("access time=") + time + " client=" + Printable(client) + " user=\"" + user +
         "\" operation=" + std::string(call.operation) +
         " outcome=" + std::string(OutcomeName(call.outcome)) + " duration_ms=" + duration +
         " bytes_in=" + std::to_string(call.bytes_in) +
         " bytes_out=" + std::to_string(call.bytes_out);
}

void ServerMetrics::Histogram::Observe(double seconds) {
  std::size_t bucket = 0;
  while (bucket < std::size(kBounds) && seconds > kBounds[bucket]) ++bucket;
  ++buckets[bucket];
  sum += seconds;
  ++count;
}

ServerMetrics::ServerMetrics() {
  // Every series exists from the start, so that rates and increases see its first call.
  for (const std::string_view operation : kOperations) {
    // operator[] inserts a zeroed entry; 6 operations by 7 outcomes gives 42 request series.
    durations_[operation];
    for (const CallOutcome outcome : kOutcomes) requests_[{operation, OutcomeName(outcome)}];
  }
}

void ServerMetrics::CountCall(const CallRecord& call) {
  // Worked out before taking the lock, since it reads no shared state.
  const std::string_view operation = OperationLabel(call.operation);
  const std::lock_guard lock(mutex_);
  ++requests_[{operation, OutcomeName(call.outcome)}];
  durations_[operation].Observe(Seconds(call.duration));
  request_bytes_ += call.bytes_in;
  reply_bytes_ += call.bytes_out;
  failed_logins_ += call.outcome == CallOutcome::kLoginFailed ? 1 : 0;
  delayed_logins_ += call.outcome == CallOutcome::kLoginDelayed ? 1 : 0;
}

void ServerMetrics::CountStoreError() {
  const std::lock_guard lock(mutex_);
  ++store_errors_;
}

void ServerMetrics::ObserveBudgetWait(std::chrono::steady_clock::duration waited) {
  const std::lock_guard lock(mutex_);
  budget_wait_.Observe(Seconds(waited));
}

std::string ServerMetrics::Exposition(std::size_t open_connections) const {
  const auto histogram = [](std::string& out, const std::string& name, const std::string& labels,
                            const Histogram& h) {
    const std::string joint = labels.empty() ? "" : labels + ",";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < std::size(kBounds); ++i) {
      // Buckets are stored per range; the running total makes each written bucket count every
      // observation up to its bound.
      cumulative += h.buckets[i];
      Sample(out, name + "_bucket{" + joint + "le=\"" + kBoundLabels[i] + "\"}", cumulative);
    }
    // The +Inf bucket is written as count, which equals the sum of all 16 buckets, including the
    // last one that the loop skips.
    Sample(out, name + "_bucket{" + joint + "le=\"+Inf\"}", h.count);
    const std::string braces = labels.empty() ? "" : "{" + labels + "}";
    out += name + "_sum" + braces + ' ' + Number(h.sum) + '\n';
    Sample(out, name + "_count" + braces, h.count);
  };
  std::string out;
  // Held for the whole write, so every value comes from one moment.
  const std::lock_guard lock(mutex_);
  Head(out, "tavrel_requests_total", "counter", "SOAP calls answered, by operation and outcome.");
  // std::map iterates sorted by operation and then outcome, so the series come out in a stable
  // order.
  for (const auto& [key, count] : requests_) {
    Sample(out,
           "tavrel_requests_total{operation=\"" + std::string(key.first) + "\",outcome=\"" +
               std::string(key.second) + "\"}",
           count);
  }
  Head(out, "tavrel_request_duration_seconds", "histogram",
       "Time from a call's request head to the end of its reply, by operation.");
  for (const auto& [operation, h] : durations_) {
    histogram(out, "tavrel_request_duration_seconds",
              "operation=\"" + std::string(operation) + "\"", h);
  }
  Single(out, "tavrel_request_bytes_total", "counter", "Bytes of request bodies of SOAP calls.",
         request_bytes_);
  Single(out, "tavrel_reply_bytes_total", "counter", "Bytes of reply bodies of SOAP calls.",
         reply_bytes_);
  Single(out, "tavrel_failed_logins_total", "counter",
         "Calls refused for a wrong user name or password.", failed_logins_);
  Single(out, "tavrel_logins_delayed_total", "counter",
         "Calls told to wait after too many failed logins.", delayed_logins_);
  Single(out, "tavrel_open_connections", "gauge", "Client connections open now.", open_connections);
  Single(out, "tavrel_store_errors_total", "counter",
         "Reads and writes of the store (disk or database) that failed.", store_errors_);
  Head(out, "tavrel_parse_budget_wait_seconds", "histogram",
       "Time calls with bodies over 64 KiB waited for their share of the parse memory budget.");
  histogram(out, "tavrel_parse_budget_wait_seconds", "", budget_wait_);
  return out;
}

}  // namespace tavrel
